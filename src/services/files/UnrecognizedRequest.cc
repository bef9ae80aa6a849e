#include "services/files/UnrecognizedRequest.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"

namespace orvatrix {

std::string AnswerUnrecognizedRequest(RunState& state, const UnrecognizedRequestArguments&) {
  const RequestRecord& request = state.Request;
  OpenReplyDestination(state, false);
  BeginReply(state, "Not recognized > " + request.Subject);
  if (GreetingIsDue(request.SenderName)) WriteReplyLine(state, "Sorry, " + request.SenderName);
  WriteReplyLine(state, state.ServerName + " @ " + state.Setup.BbsCall +
                            " has found a message from you we cannot process ");

  const std::string adviceFile = state.Setup.ServerDir + state.ServerName + ".ERR";
  if (IsOrdinaryFile(state.TheDoor, adviceFile)) {
    LineReader advice(state.TheDoor, adviceFile);
    std::string line;
    while (!advice.AtEnd()) {
      advice.ReadLine(line);
      WriteBodyLine(state, line);
    }
  } else {
    WriteReplyLine(state, "");
    WriteReplyLine(state, "  Possibly your request is not formatted properly, please try again");
    WriteReplyLine(state, "  or send another Request with a Subject INFO ");
  }
  EndReply(state);
  return "Not recognized ";
}

}  // namespace orvatrix
