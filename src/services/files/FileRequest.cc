#include "services/files/FileRequest.h"

#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileRequestCall.h"
#include "services/files/FileValidation.h"
#include "services/files/LetteredSeries.h"

namespace orvatrix {

std::string AnswerFileRequest(RunState& state, const FileRequestArguments& arguments) {
  FileRequestCall call;
  call.NoRequestMark = arguments.NoRequestMark;
  call.Information = arguments.RequestKind == kInformationKind;
  call.DatabaseName = arguments.DatabaseName;
  call.FileName = call.Information ? kInformationFile : arguments.FileName;

  PrepareSignature(state, kServerTrailerFile, true);
  OpenReplyDestination(state, true);
  // The subject line follows once the outcome is known.
  WriteReplyLine(state, state.Request.ReplyHeader);
  call.StartsSeries = StartsLetteredSeries(state.Request, call.FileName, call.Information);

  if (!PassesFileChecks(state, call) || !DeliverRequestedFile(state, call)) return WriteRejection(state, call);
  if (call.StartsSeries) SendFollowOnFiles(state, call);
  return kResultOk;
}

}  // namespace orvatrix
