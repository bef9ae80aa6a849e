// SPDX-License-Identifier: GPL-3.0-or-later
// A 7plus decoder for the tests, written from the format alone and sharing
// nothing with the encoder but what the format fixes (the 216 code bytes and
// the eight values of the check's table). It is strict where a real decoder
// repairs: every header, code and footer line must pass both of its checks,
// the code lines of each part must be numbered 0, 1, 2, ..., and the header
// fields must agree across the parts, which must all be there, in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvatrix::testing {

struct SevenPlusPartSeen {
  uint32_t Number = 0;
  uint32_t CodeLines = 0;
  std::string Footer;  // the "(NAME.Pxx/yy)" or "(NAME.7PL)" field
};

struct DecodedSevenPlus {
  std::string Bytes;  // the rebuilt file, cut to the size in the header
  std::string Name;   // the 8.3 name of the header
  uint64_t Size = 0;
  uint32_t Parts = 0;
  uint32_t LinesPerPart = 0;
  std::string DateField;  // the footer's date, as written
  std::vector<SevenPlusPartSeen> PartsSeen;
  // Everything wrong, in words; empty when the file was rebuilt.
  std::vector<std::string> Errors;

  bool Ok() const { return Errors.empty(); }
};

// Decodes the parts found in `text`, any lines around them (a BBS message's
// send line, subject, greeting, signature) passed over, as a decoder reads the
// messages a requester saved.
DecodedSevenPlus DecodeSevenPlus(std::string_view text);

// The lines of a text, each without its line end (LF, CR LF or CR).
std::vector<std::string_view> SevenPlusTextLines(std::string_view text);

// Whether a header or footer line is 69 characters, holds the marks at 62-64
// and passes its check at 66 and its reverse check at 67-68; else `why` says
// what is wrong.
bool SevenPlusFrameChecksHold(std::string_view line, std::string& why);

// A code line read: its number (characters 64-66) and its 62 bytes; nothing
// when it is not 69 characters of code or fails either check (`why` says).
struct SevenPlusCodeLine {
  uint32_t Number = 0;
  std::string Bytes;
};
std::optional<SevenPlusCodeLine> ReadSevenPlusCodeLine(std::string_view line, std::string& why);

// The 216 code bytes, digit 0 first.
const std::array<unsigned char, 216>& SevenPlusCodeBytes();

// Inputs for round trips: `size` bytes from a seeded generator, and the 256
// byte values in order.
std::string RandomBytes(size_t size, unsigned seed);
std::string EveryByteValue();

// The 16-bit check of the format over `bytes`, fed one byte at a time.
uint16_t TestSevenPlusCheck(std::string_view bytes);

}  // namespace orvatrix::testing
