// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/PartRequest.h"

#include <algorithm>
#include <vector>

#include "reply/ReplyWriter.h"
#include "services/files/ChosenMessages.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/FileValidation.h"
#include "services/files/FirstReplyAllowances.h"
#include "services/files/SevenPlusDelivery.h"
#include "services/files/TextReplyCut.h"
#include "text/BbsLineGuard.h"

namespace orvatrix {

namespace {

// The short reply to a list that names no part of a reply of `parts` parts.
std::string RefuseNoSuchPart(const RunContext& context, const Request& request, ReplyWriter& writer,
                             FileRequestCall& call, uint32_t parts) {
  const std::string count = std::to_string(parts);
  call.Reason = ReasonCode::Mending;
  call.MendingLines = {parts == 1 ? std::string("Has 1 part at your part size: ask for PART 1, or for the file alone")
                                  : "Has " + count + " parts at your part size: ask for parts 1 to " + count +
                                        ", as in PART 2 or PART 1-3," + count};
  call.MendingOutcome = "No such part ";
  return WriteRejectionAnew(context, request, writer, call);
}

std::string PartsSent(const ChosenParts& sent, uint32_t parts) {
  const bool one = sent.Count() == 1;
  return std::string(one ? "OK part " : "OK parts ") + PartsShown(sent) + " of " + std::to_string(parts);
}

// The allowances other than this reply's own that an earlier reply may have
// been cut with.
std::vector<float> OtherAllowances(const RunContext& context, const FileRequestCall& call) {
  std::vector<float> others = PossibleTrailerAllowances(context, call.RequestTrailer);
  std::erase(others, call.Counter.TrailerAllowance);
  return others;
}

std::string AnswerSevenPlusParts(const RunContext& context, const Request& request, ReplyWriter& writer,
                                 FileRequestCall& call, const std::optional<PartList>& list,
                                 const std::vector<float>& others) {
  std::optional<SevenPlusFile> sevenPlus;
  call.Reason =
      ChooseSevenPlus(context, request, {call.File, call.Path, call.FileName, "", ""}, call.Counter, sevenPlus);
  if (call.Reason != ReasonCode::None) return WriteRejectionAnew(context, request, writer, call);
  const SevenPlusLayout& layout = sevenPlus->Layout;
  uint32_t mostParts = layout.Parts;
  bool settled = true;
  for (const float allowance : others) {
    const std::optional<SevenPlusLayout> other = FitSevenPlusLayout(layout.Size, SevenPlusFitFor(request, allowance));
    if (other && other->LinesPerPart == layout.LinesPerPart) continue;
    settled = false;
    if (other) mostParts = std::max(mostParts, other->Parts);
  }
  const std::optional<ChosenParts> sent = PartsToSend(list, layout.Parts, mostParts, settled ? 0 : 1);
  if (!sent) return RefuseNoSuchPart(context, request, writer, call, layout.Parts);
  uint64_t bytes = 0;
  for (const PartRange& range : sent->Ranges) {
    for (uint32_t part = range.First; part <= range.Last; ++part) bytes += layout.PartBytes(part);
  }
  if (!PassesSizeLimit(request, call, bytes)) return WriteRejectionAnew(context, request, writer, call);

  const FileReplyMessages messages{layout.Parts, AcceptedSubject(call), SubjectTail(call),
                                   SevenPlusNoticeLine(layout.Parts), call.RequestTrailer};
  ChosenMessageWriter chosen(request, writer, messages, *sent, call.ReplyStart);
  SevenPlusPartWriter parts(*sevenPlus);
  for (uint32_t part = 1;; ++part) {
    chosen.Begin(part);
    if (chosen.Writing()) parts.Write(writer, call.File, part);
    if (!chosen.MoreChosen()) break;
  }
  chosen.End();
  call.File.Close();
  return PartsSent(*sent, layout.Parts);
}

// Sends the chosen messages of a text reply whose counter starts as `counter`,
// every line counted as the whole reply counts it; gives the file bytes that
// the chosen messages carry. Once those pass the size limit nothing more is
// written and the reply is left unended.
uint64_t SendChosenText(const Request& request, ReplyWriter& writer, BlockReader& file, FileReplyCounter counter,
                        ChosenMessageWriter& chosen) {
  uint64_t bytes = 0;
  TextFileLines lines(file);
  TextFileLines::Line line;
  chosen.Begin(1);
  while (lines.Next(line)) {
    if (CountLineForCut(counter, WrittenBodyLength(line.Text), request.PartSize)) {
      if (!chosen.MoreChosen()) break;
      chosen.Begin(static_cast<uint32_t>(counter.PartNumber));
    }
    if (!chosen.Writing()) continue;
    bytes += line.End - line.Offset;
    if (WithinSizeLimit(request, bytes)) WriteBodyLine(writer, line.Text);
  }
  if (WithinSizeLimit(request, bytes)) chosen.End();
  return bytes;
}

}  // namespace

std::optional<ChosenParts> PartsToSend(const std::optional<PartList>& list, uint32_t messages, uint32_t mostMessages,
                                       uint32_t firstUnsettled) {
  if (!list) return std::nullopt;
  const ChosenParts named = ChooseParts(*list, mostMessages);
  if (named.Empty() || named.NamesPastTheEnd) return std::nullopt;
  PartList sent;
  bool namesUnsettled = false;
  for (const PartRange& range : named.Ranges) {
    if (firstUnsettled == 0 || range.Last < firstUnsettled) {
      sent.Items.push_back(range);
      continue;
    }
    namesUnsettled = true;
    if (range.First < firstUnsettled) sent.Items.push_back({range.First, firstUnsettled - 1});
  }
  if (namesUnsettled) sent.Items.push_back({firstUnsettled, messages});
  return ChooseParts(sent, messages);
}

std::string AnswerPartRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                              FileRequestCall& call) {
  const std::optional<PartList> list = ReadPartList(*call.PartList);
  const std::vector<float> others = OtherAllowances(context, call);
  FileReplyCounter start = call.Counter;
  start.PartNumber = 1;
  start.RunningSize = GreetingCount(request);
  const TextReplyMeasure measure = MeasureTextReply(call.File, start, request.PartSize, others);
  if (measure.CannotCarryAsText) return AnswerSevenPlusParts(context, request, writer, call, list, others);

  const std::optional<ChosenParts> sent =
      PartsToSend(list, measure.Messages, measure.MostMessages, measure.FirstUnsettled);
  if (!sent) return RefuseNoSuchPart(context, request, writer, call, measure.Messages);
  const FileReplyMessages messages{measure.Messages, AcceptedSubject(call), SubjectTail(call), "",
                                   call.RequestTrailer};
  ChosenMessageWriter chosen(request, writer, messages, *sent, call.ReplyStart);
  const uint64_t bytes = SendChosenText(request, writer, call.File, start, chosen);
  if (!PassesSizeLimit(request, call, bytes)) return WriteRejectionAnew(context, request, writer, call);
  call.File.Close();
  return PartsSent(*sent, measure.Messages);
}

}  // namespace orvatrix
