// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/DirectoryReply.h"

#include "reply/ReplyWriter.h"
#include "text/DateTimeText.h"

namespace orvatrix {

namespace {

constexpr ContinuationTexts kDirectoryContinuation = {"Continued in Orvapart #", "Orvapart #", " > ",
                                                      "Continued from Orvapart #"};

}  // namespace

bool GreetsSender(const Request& request) { return request.SenderName.size() > 1; }

float GreetingAllowance(const Request& request) {
  return GreetsSender(request) ? static_cast<float>(request.SenderName.size()) + 40 : 0;
}

void WriteHelloWhenGreeted(const Request& request, ReplyWriter& writer) {
  if (!GreetsSender(request)) return;
  WriteReplyLine(writer, "Hello, " + request.SenderName + " here is the information you requested");
  WriteReplyLine(writer, "");
}

std::string OnDateAtTime(const RunContext& context) { return OnDateAtTimeText(context.TheDoor.Now()); }

void CountTowardsCut(const Request& request, ReplyWriter& writer, DirectoryCall& call, float length,
                     std::string_view subjectTail) {
  call.RunningSize += length;
  if (call.RunningSize > request.PartSize) {
    call.PartNumber += 1;
    WriteContinuationBlock(request, writer, kDirectoryContinuation, call.PartNumber, subjectTail);
    call.RunningSize = 0;
  }
}

}  // namespace orvatrix
