// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/UnrecognizedRequest.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"

namespace orvatrix {

Outcome AnswerUnrecognizedRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                                  const UnrecognizedRequestArguments&) {
  OpenReplyDestination(request, writer, false);
  BeginReply(request, writer, "Not recognized > " + request.Subject);
  if (GreetingIsDue(request.SenderName)) WriteReplyLine(writer, "Sorry, " + request.SenderName);
  WriteReplyLine(
      writer, context.ServerName + " @ " + context.Setup.BbsCall + " has found a message from you we cannot process ");

  const std::string adviceFile = context.Setup.ServerDir + context.ServerName + ".ERR";
  if (IsOrdinaryFile(context.TheDoor, adviceFile)) {
    LineReader advice(context.TheDoor, adviceFile);
    std::string line;
    while (!advice.AtEnd()) {
      advice.ReadLine(line);
      WriteBodyLine(writer, line);
    }
  } else {
    WriteReplyLine(writer, "");
    WriteReplyLine(writer, "  Possibly your request is not formatted properly, please try again");
    WriteReplyLine(writer, "  or send another Request with a Subject INFO ");
  }
  EndReply(writer);
  return {"Not recognized "};
}

}  // namespace orvatrix
