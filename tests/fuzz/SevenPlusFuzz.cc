// SPDX-License-Identifier: GPL-3.0-or-later
// The 7plus encoder and the rule that sends a file as 7plus. Bytes 0-1 choose
// the code lines a part (1 to 512), bytes 2-3 a part size for the fit, the rest
// is the file. Whatever the file: the parts decode, by the tests' own decoder,
// to exactly the file; every line is 69 characters; a code line begins with a
// BBS command exactly when the encoder says so; a fitted layout lets every
// message fit its part size; and every vector way of the look at plain lines
// takes the lines the plain way takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "services/files/SevenPlus.h"
#include "services/files/SevenPlusDelivery.h"
#include "text/PlainLineStretch.h"
#include "support/SevenPlusDecoder.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

namespace {

bool BeginsWithCommand(const std::string& line) {
  if (line.size() < 3 || line[0] != '/') return false;
  const char a = static_cast<char>(line[1] & ~0x20), b = static_cast<char>(line[2] & ~0x20);
  return (a == 'E' && b == 'X') || (a == 'A' && b == 'B');
}

void CheckEncoding(const std::string& file, uint32_t linesPerPart) {
  const uint64_t codeLines = (file.size() + 61) / 62;
  const std::optional<SevenPlusLayout> layout = SevenPlusLayoutFor(file.size(), linesPerPart);
  const uint32_t perPart = static_cast<uint32_t>(std::min<uint64_t>(linesPerPart, codeLines));
  const bool encodable = !file.empty() && (codeLines + perPart - 1) / perPart <= 255;
  Check(layout.has_value() == encodable, "a layout exactly for 1 to 255 parts of a file that is not empty");
  if (!layout) return;

  SevenPlusFile plus{SevenPlusDosName("fuzz.bin"), DosDateWord({2000, 2, 29, 12, 34, 56}), *layout};
  std::string text;
  for (uint32_t part = 1; part <= layout->Parts; ++part) {
    const uint32_t lines = layout->LinesInPart(part);
    std::string bytes = file.substr(layout->PartOffset(part), layout->PartBytes(part));
    bytes.resize(static_cast<size_t>(lines) * kSevenPlusLineBytes, '\0');
    std::string code(static_cast<size_t>(lines) * kSevenPlusWrittenLine, '\0');
    EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(bytes.data()), lines, 0, code.data());
    for (uint32_t n = 0; n < lines; ++n) {
      const std::string line = code.substr(n * kSevenPlusWrittenLine, kSevenPlusLineLength);
      Check(code.compare(n * kSevenPlusWrittenLine + kSevenPlusLineLength, 2, "\r\n") == 0, "a code line ends with CR LF");
      Check(BeginsWithCommand(line) == SevenPlusCodeLineIsBbsCommand(reinterpret_cast<const unsigned char*>(
                                           bytes.data() + n * kSevenPlusLineBytes)),
            "the command test agrees with the code line");
    }
    const std::string header = SevenPlusHeaderLine(plus, part), footer = SevenPlusFooterLine(plus, part);
    Check(header.size() == kSevenPlusLineLength && footer.size() == kSevenPlusLineLength, "69-character frame lines");
    text += "Split # " + std::to_string(part) + "\r\n" + header + "\r\n" + code + footer + "\r\n";
  }
  const testing::DecodedSevenPlus decoded = testing::DecodeSevenPlus(text);
  Check(decoded.Ok(), "the parts decode", [&] { return decoded.Errors.front(); });
  Check(decoded.Bytes == file, "the parts decode to the file");
  Check(decoded.Parts == layout->Parts && decoded.LinesPerPart == layout->LinesPerPart, "the header says the layout");
}

void CheckFit(const std::string& file, float partSize, bool greeting) {
  const SevenPlusFit fit{partSize, greeting ? 60.0f : 0.0f, 27};
  const std::optional<SevenPlusLayout> layout = FitSevenPlusLayout(file.size(), fit);
  if (!layout) return;
  const uint32_t parts = layout->Parts;
  auto counted = [](uint32_t lines) { return static_cast<float>((lines + 2) * kSevenPlusLineLength); };
  float first = fit.Greeting + static_cast<float>(SevenPlusNoticeLine(parts).size()) + counted(layout->LinesInPart(1));
  if (parts == 1) first += fit.TrailerAllowance;
  Check(first <= partSize, "the first message fits the part size");
  Check(counted(layout->LinesInPart(parts)) + fit.TrailerAllowance <= partSize || parts == 1,
        "the last message fits the part size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t linesPerPart = 1 + ((static_cast<uint32_t>(data[0]) << 8 | data[1]) % 512);
  const float partSize = static_cast<float>(static_cast<uint32_t>(data[2]) << 8 | data[3]) * 4;
  const std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
  CheckEncoding(file, linesPerPart);
  CheckFit(file, partSize, (data[2] & 1) != 0);

  // The look begins a line: the byte before it is a line feed.
  const std::string text = "\n" + file;
  const size_t longestLine = 64 + data[1] % 128;
  PlainLineStretch plain;
  ScanPlainLinesWith(VectorInstructions::Plain, text.data() + 1, file.size(), longestLine, plain);
  for (const VectorInstructions way :
       {VectorInstructions::Sse2, VectorInstructions::Sse42, VectorInstructions::Avx2, VectorInstructions::Avx512,
        VectorInstructions::Neon}) {
    PlainLineStretch stretch;
    if (!ScanPlainLinesWith(way, text.data() + 1, file.size(), longestLine, stretch)) continue;
    Check(stretch.LinesEnd == plain.LinesEnd && stretch.Lines == plain.Lines && stretch.Broken == plain.Broken &&
              stretch.HoldsUncarried == plain.HoldsUncarried,
          "every way of the plain-line look takes what the plain way takes");
  }
  return 0;
}
