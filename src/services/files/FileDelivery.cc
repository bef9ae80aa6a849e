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

void DeliverRequestedFile(RunState& state, FileRequestCall& call) {
  WriteReplyLine(state, AcceptedSubject(call));
  call.Counter.PartNumber = 1;
  call.Counter.RunningSize = 0;
  WriteGreetingIfDue(state, call.Counter);
  SendFileBody(state, call.File, call.SevenPlus, call.Counter, SubjectTail(call));
  call.File.Close();
  state.LastFileOpened = call.RequestTrailer;
  CopyTrailerLines(state, call.RequestTrailer);
  EndReply(state);
}

}  // namespace orvatrix
