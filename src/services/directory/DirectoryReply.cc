#include "services/directory/DirectoryReply.h"

#include "reply/ReplyWriter.h"
#include "text/DateTimeText.h"

namespace orvatrix {

namespace {

constexpr ContinuationTexts kDirectoryContinuation = {"Continued in Orvapart #", "Orvapart #", " > ",
                                                      "Continued from Orvapart #"};

}  // namespace

bool GreetsSender(const RequestRecord& request) { return request.SenderName.size() > 1; }

float GreetingAllowance(const RequestRecord& request) {
  return GreetsSender(request) ? static_cast<float>(request.SenderName.size()) + 40 : 0;
}

void WriteHelloWhenGreeted(RunState& state) {
  if (!GreetsSender(state.Request)) return;
  WriteReplyLine(state, "Hello, " + state.Request.SenderName + " here is the information you requested");
  WriteReplyLine(state, "");
}

std::string OnDateAtTime(RunState& state) {
  const LocalTime now = state.TheDoor.Now();
  return " on " + DateText(now) + " at " + TimeText(now);
}

void CountTowardsCut(RunState& state, DirectoryCall& call, float length, std::string_view subjectTail) {
  call.RunningSize += length;
  if (call.RunningSize > state.Request.PartSize) {
    call.PartNumber += 1;
    WriteContinuationBlock(state, kDirectoryContinuation, call.PartNumber, subjectTail);
    call.RunningSize = 0;
  }
}

}  // namespace orvatrix
