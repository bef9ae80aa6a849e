#include "services/files/FileRequest.h"

#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileRequestCall.h"
#include "services/files/FileValidation.h"
#include "services/files/LetteredSeries.h"
#include "services/files/SevenPlusDelivery.h"

namespace orvatrix {

namespace {

constexpr const char* kInformationKind = "I";

}  // namespace

void AnswerFileRequest(RunState& state, const std::string& databaseName, const std::string& fileName,
                       const std::string& requestKind, std::string& result) {
  FileRequestCall call;
  call.NoRequestMark = result == kNoRequestMark;
  call.Information = requestKind == kInformationKind;
  call.DatabaseName = databaseName;
  call.FileName = call.Information ? kInformationFile : fileName;

  PrepareSignature(state, kServerTrailerFile, true);
  state.LastFileOpened = ReplyDestinationName(state, true);
  OpenReplyDestination(state, true);
  // The subject line follows once the outcome is known.
  WriteReplyLine(state, state.Request.ReplyHeader);
  call.StartsSeries = StartsLetteredSeries(state.Request, call.FileName, call.Information);
  result = kResultOk;

  if (!PassesFileChecks(state, call) || !PassesSevenPlusChecks(state, call)) {
    WriteRejection(state, call, result);
    return;
  }
  DeliverRequestedFile(state, call);
  if (call.StartsSeries) SendFollowOnFiles(state, call);
}

}  // namespace orvatrix
