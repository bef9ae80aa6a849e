// SPDX-License-Identifier: GPL-3.0-or-later
// The 7plus encoding of a binary file: parts of 69-character lines drawn from
// 216 safe byte values, each part one BBS message, every line carrying its own
// checks, so that the requester's own 7plus decoder rebuilds the file byte for
// byte. A pure transform: the caller reads the file in blocks and writes what
// these functions give.
//
// A part is a header line, its code lines (62 file bytes each, numbered from 0
// in every part) and a footer line. No long-name line is written: a requested
// name is an 8.3 name already, and a long-name line begins with "/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/DateTimeText.h"

namespace orvatrix {

inline constexpr size_t kSevenPlusLineBytes = 62;   // file bytes a code line carries
inline constexpr size_t kSevenPlusLineLength = 69;  // every line, without its line end
inline constexpr uint32_t kSevenPlusMostLinesPerPart = 512;
inline constexpr uint32_t kSevenPlusMostParts = 255;

// The 8.3 name as classic decoders build it: base and extension (split at the
// last ".") lower-cased, every byte outside 0x20-0x7E and each of
// space < > = , ' ; : * ? & [ ] { } | ^ ( ) / . \ " ~ + @ made "_", the base
// cut to 8 and the extension to 3.
struct SevenPlusName {
  std::string Base;
  std::string Extension;
};
SevenPlusName SevenPlusDosName(std::string_view fileName);

// The name as the header lines give it: "BASE.EXT" (or "BASE") upper-cased.
std::string SevenPlusNameText(const SevenPlusName& name);

// One unsigned number in a printf format of at most 15 characters' output, as
// the 7plus lines write their counts, sizes, dates and checks.
std::string SevenPlusFormatted(const char* format, unsigned value);

// The part file name a classic decoder opens: base + ".p01" ... ".pff" (part
// number as two lower-case hex digits), or base + ".7pl" for a file of one part.
std::string SevenPlusPartFileName(const SevenPlusName& name, uint32_t part, uint32_t parts);

// The MS-DOS date/time word of a local time (year from 1980, seconds halved),
// as written in the footer; times outside 1980-2107 are held to its ends.
uint32_t DosDateWord(const LocalTime& time);

// How a file of `Size` bytes is cut: every part but the last has LinesPerPart
// code lines, the last the rest.
struct SevenPlusLayout {
  uint64_t Size = 0;
  uint32_t LinesPerPart = 0;
  uint32_t Parts = 0;

  uint64_t CodeLines() const { return (Size + kSevenPlusLineBytes - 1) / kSevenPlusLineBytes; }
  uint32_t LinesInPart(uint32_t part) const;
  // The offset of part `part`'s first byte in the file, and how many file bytes
  // it carries (the last part's last line is filled up with zero bytes).
  uint64_t PartOffset(uint32_t part) const;
  uint64_t PartBytes(uint32_t part) const;
};

// The layout with at most `linesPerPart` code lines a part (a file smaller than
// one part gets one part of just its lines); nothing for 0 bytes, a count of 0
// or above 512, or more than 255 parts.
std::optional<SevenPlusLayout> SevenPlusLayoutFor(uint64_t size, uint32_t linesPerPart);

// Everything the header and footer lines say about the file.
struct SevenPlusFile {
  SevenPlusName Name;
  uint32_t DosDate = 0;
  SevenPlusLayout Layout;
};

// The header and footer lines of part `part` (1 to Parts), 69 characters each.
std::string SevenPlusHeaderLine(const SevenPlusFile& file, uint32_t part);
std::string SevenPlusFooterLine(const SevenPlusFile& file, uint32_t part);

// Writes `lines` code lines for the bytes at `bytes` (lines x 62 of them), each
// 69 characters and CR LF, into `out` (lines x 71 bytes), numbered from
// `firstLineNumber`.
inline constexpr size_t kSevenPlusWrittenLine = kSevenPlusLineLength + 2;
void EncodeSevenPlusCodeLines(const unsigned char* bytes, size_t lines, uint32_t firstLineNumber, char* out);

// Whether the code line of these 62 bytes begins with "/EX" or "/AB" in any
// case, which the BBS takes for a command. Only the first four bytes decide.
bool SevenPlusCodeLineIsBbsCommand(const unsigned char* bytes);

// The 16-bit check of the format over `bytes`, one byte at a time, the
// register starting at `from` (0 for a check of its own; the register so far to
// go on over more bytes).
uint16_t SevenPlusCheck(std::string_view bytes, uint16_t from = 0);

}  // namespace orvatrix
