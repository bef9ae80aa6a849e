// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/ChosenMessages.h"

#include "services/files/FileDelivery.h"
#include "services/files/FileReplyCounter.h"

namespace orvatrix {

namespace {

// The ContinuationBlock before message `number`, or the half of it that the
// chosen messages keep.
void WriteBlockBefore(const Request& request, ReplyWriter& writer, const FileReplyMessages& messages,
                      uint32_t number, bool previousChosen, bool chosen) {
  if (!previousChosen && !chosen) return;
  const ContinuationLines lines = !previousChosen ? ContinuationLines::StartOfMessage
                                  : !chosen       ? ContinuationLines::EndOfMessage
                                                  : ContinuationLines::All;
  WriteContinuationBlock(request, writer, kFileRequestContinuation, static_cast<float>(number), messages.SubjectTail,
                         std::string_view::npos, lines);
}

}  // namespace

ChosenMessageWriter::ChosenMessageWriter(const Request& request, ReplyWriter& writer,
                                         const FileReplyMessages& messages, const ChosenParts& chosen,
                                         uint64_t replyStart)
    : request_(request), writer_(writer), messages_(messages), chosen_(chosen) {
  if (!chosen_.Contains(1)) writer_.Destination.CutBackTo(replyStart);
}

void ChosenMessageWriter::Begin(uint32_t number) {
  const bool previousChosen = writing_;
  current_ = number;
  writing_ = chosen_.Contains(number);
  if (number > 1) {
    WriteBlockBefore(request_, writer_, messages_, number, previousChosen, writing_);
    return;
  }
  if (!writing_) return;
  WriteReplyLine(writer_, messages_.SubjectLine);
  WriteGreetingIfDue(request_, writer_);
  if (!messages_.FirstBodyLine.empty()) WriteReplyLine(writer_, messages_.FirstBodyLine);
}

void ChosenMessageWriter::End() {
  if (current_ < messages_.Count) {
    WriteBlockBefore(request_, writer_, messages_, current_ + 1, true, false);
    FinishReply(writer_);
    return;
  }
  CopyTrailerLines(writer_, messages_.RequestTrailer);
  EndReply(writer_);
}

}  // namespace orvatrix
