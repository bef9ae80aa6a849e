// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CaseBlindFinder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/AsciiText.h"
#include "text/VectorWays.h"

namespace orvatrix {

namespace {

// How common a (lower-cased) byte is in English text and file lists, higher
// for commoner: the blank, then the letters in their order of frequency, then
// digits, line ends and common punctuation; other bytes are rare.
constexpr std::array<unsigned char, 256> MakeCommonness() {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = c < 0x20 ? 5 : c >= 0x80 ? 10 : 40;
  const char* const letters = "etaoinsrhldcumfpgwybvkxjqz";
  for (size_t k = 0; letters[k] != '\0'; ++k) table[static_cast<unsigned char>(letters[k])] = static_cast<unsigned char>(230 - 5 * k);
  for (char d = '0'; d <= '9'; ++d) table[static_cast<unsigned char>(d)] = d <= '2' ? 150 : 130;
  for (const char c : {'\r', '\n', '.', ','}) table[static_cast<unsigned char>(c)] = 160;
  table[' '] = 255;
  return table;
}

constexpr std::array<unsigned char, 256> kCommonness = MakeCommonness();

// The first Ctrl-Z in [begin, end), or end.
const char* TextEnd(const char* begin, const char* end) {
  const void* mark = std::memchr(begin, kTextEndByte, static_cast<size_t>(end - begin));
  return mark ? static_cast<const char*>(mark) : end;
}

const char* FindWith(const VectorWays& ways, bool inText, const CaseBlindFinder& finder, const char* begin,
                     const char* end) {
  const size_t length = finder.Folded.size();
  if (length == 0) return begin;
  // A needle that holds a Ctrl-Z would reach past the end of the text.
  if (inText && (finder.HoldsTextEnd || static_cast<size_t>(end - begin) < length)) return TextEnd(begin, end);
  if (static_cast<size_t>(end - begin) < length) return end;
  const char* last = end - length;
  if (const char* found = ways.FindCaseBlind[inText](finder, begin, last)) return found;
  // No needle starts in the last bytes, but the text may end among them.
  return inText ? TextEnd(last + 1, end) : end;
}

}  // namespace

CaseBlindFinder MakeCaseBlindFinder(std::string_view needle) {
  CaseBlindFinder finder;
  finder.Folded = ToLowerAscii(needle);
  const std::string& folded = finder.Folded;
  auto commonness = [&](size_t at) { return kCommonness[static_cast<unsigned char>(folded[at])]; };
  // The rarest byte, then the rarest other byte at another place (the same
  // byte only when the needle has no other).
  size_t rarest = 0;
  for (size_t k = 1; k < folded.size(); ++k) {
    if (commonness(k) < commonness(rarest)) rarest = k;
  }
  size_t other = rarest;
  for (size_t k = 0; k < folded.size(); ++k) {
    if (k == rarest) continue;
    const bool differs = folded[k] != folded[rarest];
    const bool otherDiffers = other != rarest && folded[other] != folded[rarest];
    if (other == rarest || (differs && !otherDiffers) ||
        (differs == otherDiffers && commonness(k) < commonness(other))) {
      other = k;
    }
  }
  finder.HoldsTextEnd = folded.find(kTextEndByte) != std::string::npos;
  finder.First = std::min(rarest, other);
  finder.Second = std::max(rarest, other);
  return finder;
}

const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end) {
  return FindWith(BestWays(), false, finder, begin, end);
}

const char* FindCaseBlindInText(const CaseBlindFinder& finder, const char* begin, const char* end) {
  return FindWith(BestWays(), true, finder, begin, end);
}

bool FindCaseBlindWith(VectorInstructions instructions, bool inText, const CaseBlindFinder& finder,
                       const char* begin, const char* end, const char*& found) {
  return WithWays(instructions, [&](const VectorWays& ways) { found = FindWith(ways, inText, finder, begin, end); });
}

}  // namespace orvatrix
