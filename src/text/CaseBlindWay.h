// The searches of CaseBlindFinder.h at the width of the build: see
// VectorWays.h.
#pragma once

#include "text/AsciiText.h"
#include "text/ByteVectors.h"
#include "text/CaseBlindFinder.h"

namespace orvatrix {
namespace {

// Whether the needle (lower-cased) starts at `at`, its bytes all there.
inline bool NeedleAt(const char* folded, size_t length, const char* at) {
  for (size_t k = 0; k < length; ++k) {
    const unsigned byte = static_cast<unsigned char>(at[k]);
    if ((byte - 'A' < 26u ? byte | 0x20u : byte) != static_cast<unsigned char>(folded[k])) return false;
  }
  return true;
}

// Of the candidate starts `hits` (bit k: the place at + k) and the Ctrl-Z bytes
// `ends` of one step, the first start where the whole needle stands if it comes
// before the first Ctrl-Z, else that Ctrl-Z; null when neither.
inline const char* FirstInStep(const CaseBlindFinder& finder, const char* at, uint64_t hits, uint64_t ends) {
  if (ends != 0) hits &= (ends & (~ends + 1)) - 1;
  for (; hits != 0; hits &= hits - 1) {
    const char* candidate = at + LowestBit(hits);
    if (NeedleAt(finder.Folded.data(), finder.Folded.size(), candidate)) return candidate;
  }
  return ends != 0 ? at + LowestBit(ends) : nullptr;
}

// A letter is compared with its 0x20 bit set, which makes both of its cases
// the lower one and touches no other byte's match: only a letter and its other
// case differ in that bit alone.
inline char CaseBit(char folded) { return folded >= 'a' && folded <= 'z' ? 0x20 : 0; }

// Looks at the starts in [begin, last] (the last place a needle fits), the
// two bytes of the finder first, and returns the first where the needle
// starts, else null. Built `ToTextEnd` it also stops at the first Ctrl-Z of
// [begin, last] and returns the earlier of the two; it is only asked for a
// needle without a Ctrl-Z, so a needle found lies wholly before the Ctrl-Z.
template <bool ToTextEnd>
const char* FindCaseBlindWay(const CaseBlindFinder& finder, const char* begin, const char* last) {
  const char first = finder.Folded[finder.First];
  const char second = finder.Folded[finder.Second];
  return EachStep(begin, last + 1, [&]<typename V>(const char* at) -> const char* {
    const auto hits = ((Load<V>(at + finder.First) | Splat<V>(CaseBit(first))) == Splat<V>(first)) &
                      ((Load<V>(at + finder.Second) | Splat<V>(CaseBit(second))) == Splat<V>(second));
    if constexpr (ToTextEnd) {
      const auto ends = Load<V>(at) == Splat<V>(kTextEndByte);
      return Any(hits | ends) ? FirstInStep(finder, at, Bits(hits), Bits(ends)) : nullptr;
    }
    return Any(hits) ? FirstInStep(finder, at, Bits(hits), 0) : nullptr;
  });
}

}  // namespace
}  // namespace orvatrix
