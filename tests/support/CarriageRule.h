// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of what a BBS message carries as text, over a whole file's bytes at
// once and byte by byte: the reference that the sender's one-pass look at the
// text it sends is held against.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/files/TextCarriage.h"
#include "text/AsciiText.h"
#include "text/UncarriedBytes.h"

namespace orvatrix::testing {

inline bool CannotCarryAsText(std::string_view bytes) {
  const size_t ctrlZ = bytes.find(kTextEndByte);
  // A Ctrl-Z may only be the very last byte, which ends the text.
  if (ctrlZ != std::string_view::npos && ctrlZ + 1 != bytes.size()) return true;
  const std::string_view text = bytes.substr(0, ctrlZ);
  uint64_t lineLength = 0;
  bool crLast = false;
  for (const char byte : text) {
    if (byte == '\n') {
      if (lineLength - (crLast ? 1 : 0) > kLongestCarriedLine) return true;
      lineLength = 0;
      crLast = false;
      continue;
    }
    if (IsUncarriedByte(static_cast<unsigned char>(byte))) return true;
    ++lineLength;
    crLast = byte == '\r';
  }
  // The last line lacks its line end: a CR at its end is part of it.
  return lineLength > kLongestCarriedLine;
}

}  // namespace orvatrix::testing
