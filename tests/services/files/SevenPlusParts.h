// SPDX-License-Identifier: GPL-3.0-or-later
// The 7plus parts of a file as the encoder gives them, for the tests that
// decode them.
#pragma once

#include <cstdint>
#include <string>

#include "services/files/SevenPlus.h"

namespace orvatrix::filetests {

// The parts of `bytes` one after the other, lines ended by CR LF, each after a
// line of the BBS message that a decoder must pass over.
inline std::string EncodedParts(const SevenPlusFile& file, const std::string& bytes) {
  std::string text;
  const SevenPlusLayout& layout = file.Layout;
  for (uint32_t part = 1; part <= layout.Parts; ++part) {
    text += "Split # " + std::to_string(part) + " > D1 FILE.BIN\r\n";
    text += SevenPlusHeaderLine(file, part) + "\r\n";
    std::string block = bytes.substr(layout.PartOffset(part), layout.PartBytes(part));
    const uint32_t lines = layout.LinesInPart(part);
    block.resize(lines * kSevenPlusLineBytes, '\0');
    std::string out(lines * kSevenPlusWrittenLine, '?');
    EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(block.data()), lines, 0, out.data());
    text += out + SevenPlusFooterLine(file, part) + "\r\n";
  }
  return text;
}

// 62 bytes whose code line begins with "/EX": the first 31 bits are the number
// with the digits of "/", "E" and "X" (13, 35 and 54) from the lowest.
inline std::string LineBytesBeginningWithEnd() {
  const uint32_t number = 13 + 216 * 35 + 216 * 216 * 54;
  std::string bytes(62, '\0');
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<char>((number << 1) >> (24 - 8 * k));
  return bytes;
}

}  // namespace orvatrix::filetests
