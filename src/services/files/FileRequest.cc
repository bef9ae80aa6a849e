// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileRequest.h"

#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/files/CorrectionReply.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileRequestCall.h"
#include "services/files/FileValidation.h"
#include "services/files/LetteredSeries.h"
#include "services/files/PartRequest.h"

namespace orvatrix {

Outcome AnswerFileRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                          const FileRequestArguments& arguments) {
  FileRequestCall call;
  call.NoRequestMark = arguments.NoRequestMark;
  call.Information = arguments.RequestKind == kInformationKind;
  call.DatabaseName = arguments.DatabaseName;
  call.FileName = call.Information ? kInformationFile : arguments.FileName;
  // A request for one named file may mend an earlier reply: with a part list,
  // or else with error reports in its body. A batch item's body is the batch.
  if (arguments.RequestKind == kNamedFileKind) {
    call.PartList = arguments.PartList;
    if (!call.PartList) call.Reports = ErrorReportsInBody(request);
  }

  PrepareSignature(context, writer, kServerTrailerFile, true);
  OpenReplyDestination(request, writer, true);
  call.ReplyStart = writer.Destination.Taken();
  // The subject line follows once the outcome is known.
  WriteReplyLine(writer, request.ReplyHeader);
  // A reply that mends an earlier one carries the named file alone.
  call.StartsSeries = !call.Mends() && StartsLetteredSeries(request, call.FileName, call.Information);

  if (!PassesFileChecks(context, request, writer, call)) return {WriteRejection(context, request, writer, call)};
  if (call.PartList) return {AnswerPartRequest(context, request, writer, call)};
  if (call.Mends()) return {AnswerErrorReports(context, request, writer, call)};
  if (!DeliverRequestedFile(context, request, writer, call)) return {WriteRejection(context, request, writer, call)};
  if (call.StartsSeries) SendFollowOnFiles(context, request, writer, call);
  return {kResultOk};
}

}  // namespace orvatrix
