// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers shared by every part: case changes touch the ASCII letters
// only, and "blank" means the space character (20h).
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

// The byte that ends a text file (Ctrl-Z, 1Ah), as on DOS: what follows it is
// not part of the text.
inline constexpr char kTextEndByte = 0x1A;

char UpperAscii(char c);
char LowerAscii(char c);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// The text cut or padded on the right with blanks to exactly `width` characters.
std::string PadOrCut(std::string_view text, size_t width);

// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// The end-of-message test: after leading blanks the line begins with "/EX" in any case.
bool IsEndOfMessageLine(std::string_view line);

// Byte-wise ordering in which a text that equals the start of a longer one sorts
// first: whether `text` sorts after `other`.
bool SortsAfter(std::string_view text, std::string_view other);

}  // namespace orvatrix
