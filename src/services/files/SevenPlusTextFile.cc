// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusTextFile.h"

#include "services/files/SevenPlus.h"

namespace orvatrix {

namespace {

// The bytes of a piece that classic decoders read into their 80-byte buffer,
// the line end included.
constexpr size_t kPieceBytes = 80;

}  // namespace

void SevenPlusTextCheck::AddLine(std::string_view line) {
  for (;;) {
    const bool whole = line.size() < kPieceBytes;
    const std::string_view piece = line.substr(0, whole ? line.size() : kPieceBytes - 1);
    Register = SevenPlusCheck("\n", SevenPlusCheck(piece, Register));
    if (whole) return;
    line.remove_prefix(kPieceBytes);
  }
}

std::string SevenPlusCheckLine(uint16_t check) {
  return std::string(kSevenPlusCheckLineStart) + SevenPlusFormatted("%04X", check);
}

}  // namespace orvatrix
