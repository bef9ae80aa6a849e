// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/database/SubjectReply.h"

#include "reply/ReplyWriter.h"
#include "services/database/SubjectNotices.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr ContinuationTexts kSubjectSearchContinuation = {"Continued in split ", "Orvapart #", "  > ",
                                                          "Continued from split "};

// Larger limits hold any line: no single line comes near them.
constexpr double kLargestHeldLine = 1e15;

void AddCut(SubjectReply& reply, const Request& request) {
  const ContinuationTexts& texts = kSubjectSearchContinuation;
  reply.NextCutLength += request.PartSize;
  if (reply.TrailerStarted) AddReplyLine(reply, "");
  reply.PartNumber += 1;
  const std::string number = NumberText(reply.PartNumber);
  AddReplyLine(reply, texts.ContinuedIn + number);
  reply.Text += std::string(kMessageEnd) + kCRLF;
  AddReplyLine(reply, request.ReplyHeader);
  AddReplyLine(reply, texts.PartLabel + number + texts.Separator + request.Subject);
  AddReplyLine(reply, texts.ContinuedFrom + NumberText(reply.PartNumber - 1.0f));
  AddReplyLine(reply, "");
}

}  // namespace

SubjectReply StartSubjectReply(const Request& request) {
  SubjectReply reply;
  reply.NextCutLength = request.PartSize;
  return reply;
}

void AddReplyLine(SubjectReply& reply, std::string_view text) { AppendBodyLine(reply.Text, text); }

void AddFileLine(SubjectReply& reply, std::string_view line) { AppendBodyLine(reply.Text, line); }

void ReplaceWithNotice(SubjectReply& reply, std::string_view notice) {
  reply.Text.clear();
  AppendGuardedLines(reply.Text, notice);
  reply.NoticeGiven = true;
}

size_t HeldLineLimit(const Request& request) {
  const double limit = request.SizeLimit;
  if (!(limit >= 0)) return 0;
  if (limit >= kLargestHeldLine) return std::string::npos;
  return static_cast<size_t>(limit) + 1;
}

bool ApplySizeRule(SubjectReply& reply, const RunContext& context, const Request& request) {
  const double length = static_cast<double>(reply.Text.size());
  if (!reply.NoticeGiven && length > request.SizeLimit) {
    ReplaceWithNotice(reply, TooLargeNotice(context, request));
    return true;
  }
  if (length >= reply.NextCutLength) AddCut(reply, request);
  return false;
}

}  // namespace orvatrix
