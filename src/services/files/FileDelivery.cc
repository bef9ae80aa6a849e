// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply/ReplyWriter.h"
#include "services/files/FileDelivery.h"
#include "services/files/SevenPlusDelivery.h"

namespace orvatrix {

std::string AcceptedSubject(const FileRequestCall& call) {
  if (!call.Information) return "Accepted > " + call.DatabaseName + " " + call.FileName;
  return call.NoRequestMark ? "No request > Sent Information" : "Accepted > Information";
}

std::string SubjectTail(const FileRequestCall& call) {
  return call.Information ? "Information ORVATRIX.REP" : call.DatabaseName + " " + call.FileName;
}

float GreetingCount(const Request& request) { return GreetingIsDue(request.SenderName) ? kGreetingCount : 0; }

void WriteGreetingIfDue(const Request& request, ReplyWriter& writer) {
  const std::string& name = request.SenderName;
  if (!GreetingIsDue(name)) return;
  WriteReplyLine(writer, "Hello, " + name + " here is the information you requested");
  WriteReplyLine(writer, "");
}

bool DeliverRequestedFile(const RunContext& context, const Request& request, ReplyWriter& writer,
                          FileRequestCall& call) {
  call.Reason = SendFileReply(context, request, writer,
                              {call.File, call.Path, call.FileName, AcceptedSubject(call), SubjectTail(call),
                               std::string_view::npos, call.Information},
                              call.Counter);
  if (call.Reason != ReasonCode::None) return false;
  call.File.Close();
  CopyTrailerLines(writer, call.RequestTrailer);
  EndReply(writer);
  return true;
}

}  // namespace orvatrix
