// SPDX-License-Identifier: GPL-3.0-or-later
// What the two text files of 7plus mending share: an error report (which a
// requester's decoder writes for the code lines it lacks) and a correction file
// (which carries those lines) each travel as message text inside a frame,
// " go_text. NAME.ERR" or " go_text. NAME.COR" first and " stop_text." last,
// and end their text with a check line, "CRC " and four hex digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvatrix {

inline constexpr std::string_view kSevenPlusTextStart = " go_text. ";
inline constexpr std::string_view kSevenPlusTextEnd = " stop_text.";
inline constexpr std::string_view kSevenPlusCheckLineStart = "CRC ";

// The check over the lines of such a file, from its header line through the
// line before the check line, each line given without its line end. Each is fed
// as classic decoders read it, in pieces of at most 80 bytes that end in one
// 0Ah: a line of up to 79 characters is one piece, its characters and the 0Ah;
// of a longer line the first 79 characters and a 0Ah in place of the 80th, and
// the rest of the line after that 80th character is read as a line again. So the
// line end (LF, CR LF or CR) does not matter, and only a line longer than 79
// characters (a report header with a long name) loses characters to the check.
class SevenPlusTextCheck {
 public:
  void AddLine(std::string_view line);
  uint16_t Value() const { return Register; }

 private:
  uint16_t Register = 0;
};

// "CRC " and the check as four upper-case hex digits.
std::string SevenPlusCheckLine(uint16_t check);

}  // namespace orvatrix
