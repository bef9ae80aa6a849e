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
  std::string tagline;
  size_t counterWidth = 0;
  float counter = 0;
  try {
    LineReader file(context.TheDoor, name);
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
      OverwriteFileStart(context.TheDoor, name, counterText);
    } catch (const RunError&) {
      // The tagline is taken all the same; the same one comes again next time.
    }
  }
  return tagline;
}

}  // namespace orvatrix
