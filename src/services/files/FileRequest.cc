#include "services/files/FileRequest.h"

#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileRequestCall.h"
#include "services/files/FileValidation.h"
#include "services/files/LetteredSeries.h"

namespace orvatrix {

Outcome AnswerFileRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                          const FileRequestArguments& arguments) {
  FileRequestCall call;
  call.NoRequestMark = arguments.NoRequestMark;
  call.Information = arguments.RequestKind == kInformationKind;
  call.DatabaseName = arguments.DatabaseName;
  call.FileName = call.Information ? kInformationFile : arguments.FileName;

  PrepareSignature(context, writer, kServerTrailerFile, true);
  OpenReplyDestination(request, writer, true);
  // The subject line follows once the outcome is known.
  WriteReplyLine(writer, request.ReplyHeader);
  call.StartsSeries = StartsLetteredSeries(request, call.FileName, call.Information);

  if (!PassesFileChecks(context, request, writer, call) || !DeliverRequestedFile(context, request, writer, call))
    return {WriteRejection(context, request, writer, call)};
  if (call.StartsSeries) SendFollowOnFiles(context, request, writer, call);
  return {kResultOk};
}

}  // namespace orvatrix
