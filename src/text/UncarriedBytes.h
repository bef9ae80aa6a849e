// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes that a BBS message does not carry as text: the control bytes other
// than TAB, LF, FF and CR, and DEL. A NUL loses the rest of its line at the BBS
// and the others are mangled; a file that holds one goes another way. The rule
// stands here byte by byte; ByteVectors.h holds its vector form.
#pragma once

#include <string_view>

namespace orvatrix {

constexpr bool IsUncarriedByte(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') || byte == 0x7F;
}

// Byte by byte, for the few bytes that no vector look reaches.
inline bool HoldsUncarriedByte(std::string_view bytes) {
  for (const char byte : bytes) {
    if (IsUncarriedByte(static_cast<unsigned char>(byte))) return true;
  }
  return false;
}

}  // namespace orvatrix
