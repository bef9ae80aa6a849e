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

std::string ReplyDestinationName(const RunState& state, bool honourHold) {
  return honourHold && state.Request.Hold == 1 ? HoldFileName(state.Request.PartSize) : state.OutputFile;
}

void OpenReplyDestination(RunState& state, bool honourHold) {
  const std::string name = ReplyDestinationName(state, honourHold);
  AppendFile& destination = state.ReplyDestination;
  if (destination.IsOpen() && destination.Name() == name) {
    destination.StartAnew();
  } else {
    destination.Open(name);
  }
}

void BeginReply(RunState& state, std::string_view subjectLine) {
  WriteReplyLine(state, state.Request.ReplyHeader);
  WriteReplyLine(state, subjectLine);
}

namespace {

// The line that ends a message, written as it stands.
constexpr std::string_view kEndOfMessageLine = "/EX";

void WriteEndOfMessage(RunState& state) { state.ReplyDestination.WriteLine(kEndOfMessageLine); }


}  // namespace

namespace {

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

// Writes out all of the reply. The output file stays open for the next reply,
// the finished reply no longer its to abandon; any other destination is closed.
void FinishReplyWrite(RunState& state) {
  AppendFile& destination = state.ReplyDestination;
  if (destination.Name() == state.OutputFile) {
    destination.StartAnew();
  } else {
    destination.Close();
  }
}

}  // namespace

void WriteReplyLine(RunState& state, std::string_view text) {
  for (;;) {
    const size_t end = text.find("\r\n");
    WriteBodyLine(state, text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

ContinuationBlockWriter::ContinuationBlockWriter(const RunState& state, const ContinuationTexts& texts,
                                                 std::string_view subjectTail, size_t subjectWidth)
    : texts_(texts), subjectTail_(subjectTail), subjectWidth_(subjectWidth) {
  AppendReplyLine(guardedHeader_, state.Request.ReplyHeader);
}

// Assembled and written at once: a long file has a block every few kilobytes.
void ContinuationBlockWriter::Write(RunState& state, float partNumber) {
  const std::string number = NumberText(partNumber);
  block_.assign(kCRLF);
  AppendReplyLine(block_, line_.assign(texts_.ContinuedIn).append(number));
  block_.append(kEndOfMessageLine).append(kCRLF).append(guardedHeader_);
  line_.assign(texts_.PartLabel).append(number).append(texts_.Separator).append(subjectTail_);
  AppendReplyLine(block_, std::string_view(line_).substr(0, subjectWidth_));
  AppendReplyLine(block_, line_.assign(texts_.ContinuedFrom).append(NumberText(partNumber - 1.0f)));
  block_ += kCRLF;
  state.ReplyDestination.Write(block_);
}

void WriteContinuationBlock(RunState& state, const ContinuationTexts& texts, float partNumber,
                            std::string_view subjectTail, size_t subjectWidth) {
  ContinuationBlockWriter(state, texts, subjectTail, subjectWidth).Write(state, partNumber);
}

void CopyTrailerLines(RunState& state, const std::string& fileName) {
  CreateIfMissing(fileName);
  LineReader file(fileName);
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    WriteBodyLine(state, line);
  }
}

void EndReply(RunState& state, bool emptyLineBeforeSignature) {
  if (emptyLineBeforeSignature) WriteReplyLine(state, "");
  WriteReplyLine(state, state.Signature);
  WriteReplyLine(state, "");
  WriteEndOfMessage(state);
  FinishReplyWrite(state);
}

void AbandonReply(RunState& state) { state.ReplyDestination.Abandon(); }

void WriteAssembledReply(RunState& state, std::string_view reply) {
  OpenReplyDestination(state, false);
  try {
    state.ReplyDestination.Write(reply);
    FinishReplyWrite(state);
  } catch (const RunError&) {
    AbandonReply(state);
    throw;
  }
}

void WriteBodyLine(RunState& state, std::string_view line) {
  if (NeedsBodyLineGuard(line)) {
    std::string written;
    AppendGuardedText(written, line);
    state.ReplyDestination.WriteLine(written);
  } else {
    state.ReplyDestination.WriteLine(line);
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
