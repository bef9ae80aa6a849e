// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply/Signature.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "text/NumberText.h"

namespace orvatrix {

void PrepareSignature(const RunContext& context, ReplyWriter& writer, std::string_view trailerTextFile,
                      bool withTagline) {
  writer.Signature = context.Banner;
  if (!trailerTextFile.empty()) {
    std::string text = ReadFileCreatingIt(context.TheDoor, context.Setup.ServerDir + std::string(trailerTextFile));
    if (text.size() > 3) {
      text.pop_back();
      writer.Signature = text + kCRLF + writer.Signature;
    }
  }
  if (withTagline) {
    if (const std::optional<std::string> tagline = TakeTagline(context)) {
      writer.Signature = *tagline + kCRLF + writer.Signature;
    }
  }
}

std::optional<std::string> TakeTagline(const RunContext& context) {
  const std::string name = context.Setup.ServerDir + kRotateFile;
  std::string counterLine;
  TaglineTake take;
  try {
    LineReader file(context.TheDoor, name);
    file.ReadLine(counterLine);
    take = TakeFromRotation(ToSingle(NumberValue(counterLine)), [&file](std::string& line) {
      file.ReadLine(line);
      return file.AtEnd();
    });
  } catch (const RunError&) {
    return std::nullopt;
  }
  if (const std::optional<std::string> counterText = RewrittenCounterLine(take.NextCounter, counterLine.size())) {
    try {
      OverwriteFileStart(context.TheDoor, name, *counterText);
    } catch (const RunError&) {
      // The tagline is taken all the same; the same one comes again next time.
    }
  }
  return take.Tagline;
}

TaglineTake TakeFromRotation(float counter, const std::function<bool(std::string&)>& readLine) {
  TaglineTake take;
  if (counter < 1) counter = 2;
  float c = 1;
  bool lastLine = false;
  std::string line;
  do {
    c += 1;
    lastLine = readLine(line);
    if (!line.empty()) {
      take.Tagline = line;
      take.Line = static_cast<size_t>(c);
    }
  } while (!lastLine && c < counter);
  if (lastLine) counter = 1;
  take.NextCounter = counter + 1.0f;
  return take;
}

std::optional<std::string> RewrittenCounterLine(float counter, size_t width) {
  std::string text = NumberText(counter);
  if (text.size() > width) return std::nullopt;
  text.resize(width, ' ');
  return text;
}

}  // namespace orvatrix
