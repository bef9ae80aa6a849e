// SPDX-License-Identifier: GPL-3.0-or-later
// The requester's side of mending a 7plus reply, for the tests, as the classic
// decoder does it: the parts that arrived decoded as far as they go, the error
// report written for the code lines still lacking, and correction files applied
// over the copy. Written from the format alone, like the strict decoder beside
// it, and sharing nothing with the server's side but the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvatrix::testing {

// A requester's copy of a file that came as 7plus.
struct SevenPlusCopy {
  std::string Name;  // the 8.3 name of the part headers, as written
  uint64_t Size = 0;
  uint32_t Parts = 0;
  uint32_t LinesPerPart = 0;
  // The date field of the first part (in part order) whose footer passed its
  // checks; 0 when none did.
  uint64_t Date = 0;
  // Every code line's 62 bytes, zero for a line the copy lacks; and which lines
  // it has, numbered through the file: (part - 1) x LinesPerPart + line.
  std::string Bytes;
  std::vector<bool> Have;
  // Code lines taken after one changed character was mended.
  uint32_t Repaired = 0;
  // Why the decoder stopped without a report, in words; "" when it went through.
  std::string Stopped;

  uint64_t Lacking() const;
  // The copy's bytes cut to the file's size.
  std::string File() const;
};

// Decodes the parts found in `text`, passing over the lines around them. A code
// line that fails a check is mended when changing one character makes both
// checks hold, and else dropped; so is a line whose number is not above the
// last one taken in its part, or not below its part's count of lines. A part
// whose footer is lost lacks its lines after the last one taken. A damaged
// header, or a part that never came, stops the decoder; with
// `listMissingParts` (the classic's -sysop) a missing part is lacked whole.
SevenPlusCopy DecodeSevenPlusCopy(std::string_view text, bool listMissingParts = false);

// The error report for what the copy lacks, frame lines included, every line
// ending in LF, as the classic decoder's Unix build writes it.
std::string SevenPlusErrorReportText(const SevenPlusCopy& copy);

// What became of one correction file.
struct CorrectionApplied {
  std::string Refused;  // why it was skipped whole, or ""
  uint32_t Taken = 0;   // the code lines it filled in
};

// Applies every correction file found in `text`, each from its
// "7PLUS correction:" header through its check line, in turn: one refused file
// (its check wrong or missing, another file's name or size, another date) is
// skipped whole and the next one still read. The lines after the header are
// read strictly in pairs: an L line and its code line after a P line, nothing
// between; " P00:" ends them. A code line is taken when it passes its checks
// (mended as in parts), its number is the L line's and the copy lacks it,
// placed by the correction's lines per part.
std::vector<CorrectionApplied> ApplySevenPlusCorrections(SevenPlusCopy& copy, std::string_view text);

// The check of an error report or a correction file over `lines`, each fed
// without its line end in pieces of at most 80 bytes ending in 0Ah, a line of
// 80 or more characters losing its 80th to the 0Ah.
uint16_t TestSevenPlusTextCheck(const std::vector<std::string_view>& lines);

}  // namespace orvatrix::testing
