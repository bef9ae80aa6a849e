// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply/ReplyWriter.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"
#include "text/BbsLineGuard.h"
#include "text/NumberText.h"

namespace orvatrix {

bool GreetingIsDue(const std::string& senderName) { return SortsAfter(senderName, "  "); }

std::string HoldFileName(float partSize) { return BareNumberText(partSize) + ".OUT"; }

std::string ReplyDestinationName(const Request& request, const ReplyWriter& writer, bool honourHold) {
  return honourHold && request.Hold == 1 ? HoldFileName(request.PartSize) : writer.OutputFile;
}

namespace {

// Opens the file for appending; the output file kept open since the last reply
// serves as it stands.
void OpenDestination(ReplyWriter& writer, const std::string& name) {
  AppendFile& destination = writer.Destination;
  if (destination.IsOpen() && destination.Name() == name) {
    destination.StartAnew();
  } else {
    destination.Open(writer.TheDoor, name);
  }
}

}  // namespace

void OpenReplyDestination(const Request& request, ReplyWriter& writer, bool honourHold) {
  OpenDestination(writer, ReplyDestinationName(request, writer, honourHold));
}

void BeginReply(const Request& request, ReplyWriter& writer, std::string_view subjectLine) {
  WriteReplyLine(writer, request.ReplyHeader);
  WriteReplyLine(writer, subjectLine);
}

namespace {

// The line that ends a message, written as it stands.
constexpr std::string_view kEndOfMessageLine = "/EX";

void WriteEndOfMessage(ReplyWriter& writer) { writer.Destination.WriteLine(kEndOfMessageLine); }

// Appends the lines of `text` as WriteReplyLine writes them: a CR LF inside it
// ends a line, and a line follows the last CR LF, empty when nothing does.
void AppendReplyLine(std::string& reply, std::string_view text) {
  for (;;) {
    const size_t end = text.find("\r\n");
    AppendBodyLine(reply, text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

}  // namespace

// The output file stays open for the next reply, the finished reply no longer
// its to abandon; any other destination is closed.
void FinishReply(ReplyWriter& writer) {
  AppendFile& destination = writer.Destination;
  if (destination.Name() == writer.OutputFile) {
    destination.StartAnew();
  } else {
    destination.Close();
  }
}

namespace {

// The block for part `number` (its text) after part `previous`, whose header
// lines are `guardedHeader` as AppendReplyLine gives them; `line` is room.
// Gives where in the block the next message starts.
size_t AssembleContinuationBlock(std::string& into, std::string& line, const ContinuationTexts& texts,
                                 std::string_view guardedHeader, std::string_view subjectTail, size_t subjectWidth,
                                 std::string_view number, std::string_view previous) {
  into.assign(kCRLF);
  AppendReplyLine(into, line.assign(texts.ContinuedIn).append(number));
  into.append(kEndOfMessageLine).append(kCRLF);
  const size_t nextMessage = into.size();
  into.append(guardedHeader);
  line.assign(texts.PartLabel).append(number).append(texts.Separator).append(subjectTail);
  AppendReplyLine(into, std::string_view(line).substr(0, subjectWidth));
  AppendReplyLine(into, line.assign(texts.ContinuedFrom).append(previous));
  into += kCRLF;
  return nextMessage;
}

// A number text that is a blank and digits, the text of a part number.
bool IsBlankAndDigits(std::string_view text) {
  return text.size() >= 2 && text.size() <= 10 && text[0] == ' ' &&
         text.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// A blank and `width` - 1 digits: all zeros, or 1, 2, 3 ... to tell them apart.
std::string MarkedDigits(size_t width, bool counting) {
  std::string text(1, ' ');
  for (size_t k = 1; k < width; ++k) text += counting ? static_cast<char>('0' + k) : '0';
  return text;
}

}  // namespace

void WriteReplyLine(ReplyWriter& writer, std::string_view text) {
  for (;;) {
    const size_t end = text.find("\r\n");
    WriteBodyLine(writer, text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

ContinuationBlockWriter::ContinuationBlockWriter(const Request& request, const ContinuationTexts& texts,
                                                 std::string_view subjectTail, size_t subjectWidth)
    : texts_(texts), subjectTail_(subjectTail), subjectWidth_(subjectWidth) {
  AppendReplyLine(guardedHeader_, request.ReplyHeader);
}

void ContinuationBlockWriter::Assemble(std::string& into, std::string_view number, std::string_view previous) {
  AssembleContinuationBlock(into, line_, texts_, guardedHeader_, subjectTail_, subjectWidth_, number, previous);
}

void ContinuationBlockWriter::MakeTemplate(size_t numberWidth, size_t previousWidth) {
  std::string numberMarked, previousMarked;
  Assemble(template_, MarkedDigits(numberWidth, false), MarkedDigits(previousWidth, false));
  Assemble(numberMarked, MarkedDigits(numberWidth, true), MarkedDigits(previousWidth, false));
  Assemble(previousMarked, MarkedDigits(numberWidth, false), MarkedDigits(previousWidth, true));
  numberDigits_.clear();
  previousDigits_.clear();
  for (size_t at = 0; at < template_.size(); ++at) {
    if (numberMarked[at] != template_[at]) numberDigits_.push_back({at, static_cast<size_t>(numberMarked[at] - '0')});
    if (previousMarked[at] != template_[at]) {
      previousDigits_.push_back({at, static_cast<size_t>(previousMarked[at] - '0')});
    }
  }
  templateNumberWidth_ = numberWidth;
  templatePreviousWidth_ = previousWidth;
}

// Assembled and written at once: a long file has a block every few kilobytes.
void ContinuationBlockWriter::Write(ReplyWriter& writer, float partNumber) {
  number_.clear();
  previous_.clear();
  AppendNumberText(number_, partNumber);
  AppendNumberText(previous_, partNumber - 1.0f);
  if (!IsBlankAndDigits(number_) || !IsBlankAndDigits(previous_)) {
    Assemble(block_, number_, previous_);
  } else {
    if (number_.size() != templateNumberWidth_ || previous_.size() != templatePreviousWidth_) {
      MakeTemplate(number_.size(), previous_.size());
    }
    block_.assign(template_);
    for (const DigitPlace& place : numberDigits_) block_[place.At] = number_[place.Digit];
    for (const DigitPlace& place : previousDigits_) block_[place.At] = previous_[place.Digit];
  }
  writer.Destination.Write(block_);
}

void WriteContinuationBlock(const Request& request, ReplyWriter& writer, const ContinuationTexts& texts,
                            float partNumber, std::string_view subjectTail, size_t subjectWidth,
                            ContinuationLines lines) {
  std::string guardedHeader, block, line;
  AppendReplyLine(guardedHeader, request.ReplyHeader);
  const size_t nextMessage = AssembleContinuationBlock(block, line, texts, guardedHeader, subjectTail, subjectWidth,
                                                       NumberText(partNumber), NumberText(partNumber - 1.0f));
  const std::string_view whole = block;
  switch (lines) {
    case ContinuationLines::All:
      writer.Destination.Write(whole);
      break;
    case ContinuationLines::EndOfMessage:
      writer.Destination.Write(whole.substr(0, nextMessage));
      break;
    case ContinuationLines::StartOfMessage:
      writer.Destination.Write(whole.substr(nextMessage));
      break;
  }
}

void CopyTrailerLines(ReplyWriter& writer, const std::string& fileName) {
  CreateIfMissing(writer.TheDoor, fileName);
  LineReader file(writer.TheDoor, fileName);
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    WriteBodyLine(writer, line);
  }
}

void EndReply(ReplyWriter& writer, bool emptyLineBeforeSignature) {
  if (emptyLineBeforeSignature) WriteReplyLine(writer, "");
  WriteReplyLine(writer, writer.Signature);
  WriteReplyLine(writer, "");
  WriteEndOfMessage(writer);
  FinishReply(writer);
}

void AbandonReply(ReplyWriter& writer) { writer.Destination.Abandon(); }

void WriteAssembledReply(ReplyWriter& writer, std::string_view reply) {
  OpenDestination(writer, writer.OutputFile);
  try {
    writer.Destination.Write(reply);
    FinishReply(writer);
  } catch (const RunError&) {
    AbandonReply(writer);
    throw;
  }
}

void WriteBodyLine(ReplyWriter& writer, std::string_view line) {
  if (NeedsBodyLineGuard(line)) {
    std::string written;
    AppendGuardedText(written, line);
    writer.Destination.WriteLine(written);
  } else {
    writer.Destination.WriteLine(line);
  }
}

void AppendBodyLine(std::string& reply, std::string_view line) {
  AppendGuardedText(reply, line);
  reply += kCRLF;
}

void AppendGuardedLines(std::string& reply, std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    AppendBodyLine(reply, text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

}  // namespace orvatrix
