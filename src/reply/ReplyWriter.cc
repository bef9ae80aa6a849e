#include "reply/ReplyWriter.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "text/BbsLineGuard.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

bool GreetingIsDue(const std::string& senderName) { return SortsAfter(senderName, "  "); }

void PrepareSignature(RunState& state, std::string_view trailerTextFile, bool withTagline) {
  state.Signature = state.Banner;
  if (!trailerTextFile.empty()) {
    std::string text = ReadFileCreatingIt(state.Setup.ServerDir + std::string(trailerTextFile));
    if (text.size() > 3) {
      text.pop_back();
      state.Signature = text + kCRLF + state.Signature;
    }
  }
  if (withTagline) {
    if (const std::optional<std::string> tagline = TakeTagline(state)) {
      state.Signature = *tagline + kCRLF + state.Signature;
    }
  }
}

std::optional<std::string> TakeTagline(RunState& state) {
  const std::string name = state.Setup.ServerDir + kRotateFile;
  std::string tagline;
  size_t counterWidth = 0;
  float counter = 0;
  try {
    LineReader file(name);
    std::string line;
    file.ReadLine(line);
    counterWidth = line.size();
    counter = ToSingle(NumberValue(line));
    if (counter < 1) counter = 2;
    float c = 1;
    bool lastLine = false;
    do {
      c += 1;
      file.ReadLine(line);
      if (!line.empty()) tagline = line;
      lastLine = file.AtEnd();
    } while (!lastLine && c < counter);
    if (lastLine) counter = 1;
  } catch (const RunError&) {
    return std::nullopt;
  }
  std::string counterText = NumberText(counter + 1.0f);
  if (counterText.size() <= counterWidth) {
    counterText.resize(counterWidth, ' ');
    try {
      OverwriteFileStart(name, counterText);
    } catch (const RunError&) {
      // The tagline is taken all the same; the same one comes again next time.
    }
  }
  return tagline;
}

std::string HoldFileName(float partSize) { return BareNumberText(partSize) + ".OUT"; }

std::string ReplyDestinationName(const RunState& state, bool honourHold) {
  return honourHold && state.Request.Hold == 1 ? HoldFileName(state.Request.PartSize) : state.OutputFile;
}

void OpenReplyDestination(RunState& state, bool honourHold) {
  state.ReplyDestination.Open(ReplyDestinationName(state, honourHold));
}

void BeginReply(RunState& state, std::string_view subjectLine) {
  WriteReplyLine(state, state.Request.ReplyHeader);
  WriteReplyLine(state, subjectLine);
}

namespace {

// The line that ends a message, written as it stands.
void WriteEndOfMessage(RunState& state) { state.ReplyDestination.WriteLine("/EX"); }


}  // namespace

void WriteReplyLine(RunState& state, std::string_view text) {
  for (;;) {
    const size_t end = text.find("\r\n");
    WriteBodyLine(state, text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

void WriteContinuationBlock(RunState& state, const ContinuationTexts& texts, float partNumber,
                            std::string_view subjectTail, size_t subjectWidth) {
  const std::string number = NumberText(partNumber);
  WriteReplyLine(state, "");
  WriteReplyLine(state, texts.ContinuedIn + number);
  WriteEndOfMessage(state);
  WriteReplyLine(state, state.Request.ReplyHeader);
  const std::string subject = texts.PartLabel + number + texts.Separator + std::string(subjectTail);
  WriteReplyLine(state, std::string_view(subject).substr(0, subjectWidth));
  WriteReplyLine(state, texts.ContinuedFrom + NumberText(partNumber - 1.0f));
  WriteReplyLine(state, "");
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
  state.ReplyDestination.Close();
}

float EstimatedParts(double fileSize, double trailerAllowance, double partSize) {
  const float total = ToSingle(fileSize) + ToSingle(trailerAllowance);
  return ToSingle(static_cast<double>(RoundHalfEven(total / ToSingle(partSize))));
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
