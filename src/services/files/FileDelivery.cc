#include "reply/ReplyWriter.h"
#include "services/files/FileDelivery.h"
#include "services/files/SevenPlusDelivery.h"

namespace orvatrix {

namespace {

constexpr float kGreetingSize = 60;

std::string AcceptedSubject(const FileRequestCall& call) {
  if (!call.Information) return "Accepted > " + call.DatabaseName + " " + call.FileName;
  return call.NoRequestMark ? "No request > Sent Information" : "Accepted > Information";
}

std::string SubjectTail(const FileRequestCall& call) {
  return call.Information ? "Information ORVATRIX.REP" : call.DatabaseName + " " + call.FileName;
}

}  // namespace

void WriteGreetingIfDue(RunState& state, FileReplyCounter& counter) {
  const std::string& name = state.Request.SenderName;
  if (!GreetingIsDue(name)) return;
  WriteReplyLine(state, "Hello, " + name + " here is the information you requested");
  WriteReplyLine(state, "");
  counter.RunningSize += kGreetingSize;
}

bool DeliverRequestedFile(RunState& state, FileRequestCall& call) {
  call.Reason = SendFileReply(state,
                              {call.File, call.Path, call.FileName, AcceptedSubject(call), SubjectTail(call),
                               std::string_view::npos, call.Information},
                              call.Counter);
  if (call.Reason != ReasonCode::None) return false;
  call.File.Close();
  CopyTrailerLines(state, call.RequestTrailer);
  EndReply(state);
  return true;
}

}  // namespace orvatrix
