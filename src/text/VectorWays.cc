// SPDX-License-Identifier: GPL-3.0-or-later
// Every search of this folder at the vector width that the compiler's options
// give (VectorWays.h); ORVATRIX_WAYS names the table (cmake/VectorWays.cmake).
// Each search is written twice: once over the vector layer (ByteVectors.h) for
// every width, and once a byte at a time, the plain way of a processor without
// vector instructions (as the ARMv5 build for every Raspberry Pi) and the last
// bytes of a vector way. The layer with one-byte lanes made the plain way up
// to twice as slow: a byte loop branches on each byte's first test and skips
// the others, which a vector's mask cannot.
#include "text/VectorWays.h"

#include <array>

#include "text/AsciiText.h"
#include "text/BbsLineGuard.h"
#include "text/ByteVectors.h"
#include "text/UncarriedBytes.h"

// The base compile holds the plain table too.
#if !defined(ORVATRIX_WAYS)
#define ORVATRIX_WAYS kBaseWays
#define ORVATRIX_BASE_COMPILE 1
#endif

namespace orvatrix {
namespace {

// ClassifyWindows (ByteMasks.h).

// Each byte's kinds, a bit each: line feed, CR, slash, uncarried.
constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (unsigned c = 0; c < 256; ++c) {
    kinds[c] = static_cast<uint8_t>((c == '\n') | (c == '\r') << 1 | (c == '/') << 2 | IsUncarriedByte(c) << 3);
  }
  return kinds;
}();

// The masks of the window at `bytes`, by table, the loop unrolled: a 32-bit
// processor shifts by a constant in one instruction, by a variable in several.
inline WindowMasks PlainWindow(const char* bytes) {
  WindowMasks found;
  _Pragma("GCC unroll 64") for (size_t k = 0; k < kMaskWindow; ++k) {
    const uint32_t kinds = kByteKinds[static_cast<unsigned char>(bytes[k])];
    found.LineFeeds |= static_cast<uint64_t>(kinds & 1) << k;
    found.CarriageReturns |= static_cast<uint64_t>(kinds >> 1 & 1) << k;
    found.Slashes |= static_cast<uint64_t>(kinds >> 2 & 1) << k;
    found.Uncarried |= static_cast<uint64_t>(kinds >> 3) << k;
  }
  found.LineFeedCount = static_cast<uint32_t>(BitCount(found.LineFeeds));
  return found;
}

[[maybe_unused]] void ClassifyWindowsPlain(const char* bytes, size_t windows, WindowMasks* into) {
  for (size_t k = 0; k < windows; ++k) into[k] = PlainWindow(bytes + k * kMaskWindow);
}

// ScanPlainLines (PlainLineStretch.h).

// Where a stretch's walk stands: the last line feed taken (-1 is the one before
// the stretch) and the lines taken.
struct StretchWalk {
  int64_t LastLineFeed = -1;
  uint32_t Lines = 0;
};

// Takes the window at `base` whose lines all end with CR LF; false when a line
// of it breaks the rule in another way. Only a window's first line can be
// long: the others begin inside it. `CheckLength`: whether a line of the
// stretch may be longer than the longest, which none is when the stretch is
// not.
template <bool CheckLength>
inline bool TakeWindow(StretchWalk& walk, int64_t base, uint64_t lineFeeds, uint64_t slashes, size_t longestLine) {
  // A slash breaks the rule at the start of a line, and where a piece after
  // the first may begin.
  for (uint64_t rest = slashes; rest != 0; rest &= rest - 1) {
    const int at = LowestBit(rest);
    const uint64_t before = lineFeeds & ((uint64_t{1} << at) - 1);
    const int64_t into = base + at - (before != 0 ? base + 64 - BitsAboveHighest(before) : walk.LastLineFeed + 1);
    if (into == 0 || into >= static_cast<int64_t>(kBbsLinePiece)) return false;
  }
  // Without a branch on whether the window has a line feed, which text makes
  // hard to foresee: with none, the first is "at" base + 64 and the last does
  // not move.
  if constexpr (CheckLength) {
    const int64_t firstLineFeed = base + LowestBit(lineFeeds);
    // The first line's text, its CR left out.
    if (firstLineFeed - 1 - (walk.LastLineFeed + 1) > static_cast<int64_t>(longestLine) && lineFeeds != 0) {
      return false;
    }
  }
  const int64_t lastLineFeed = base + 63 - BitsAboveHighest(lineFeeds);
  walk.LastLineFeed = lineFeeds != 0 ? lastLineFeed : walk.LastLineFeed;
  walk.Lines += static_cast<uint32_t>(BitCount(lineFeeds));
  return true;
}

[[maybe_unused]] PlainLineStretch ScanPlainLinesPlain(const char* text, size_t length, size_t longestLine) {
  StretchWalk walk;
  uint64_t uncarried = 0;
  bool broken = false;
  // Whether the byte before a window is a CR, as the place before its first.
  uint64_t carriageReturnBefore = text[-1] == '\r';
  for (size_t base = 0; base + kStretchWindow <= length && !broken; base += kStretchWindow) {
    const WindowMasks masks = PlainWindow(text + base);
    uncarried |= masks.Uncarried;
    // A line feed without its CR.
    broken = (masks.LineFeeds & ~(masks.CarriageReturns << 1 | carriageReturnBefore)) != 0 ||
             !TakeWindow<true>(walk, static_cast<int64_t>(base), masks.LineFeeds, masks.Slashes, longestLine);
    carriageReturnBefore = masks.CarriageReturns >> 63;
  }
  return {static_cast<size_t>(walk.LastLineFeed + 1), walk.Lines, broken, uncarried != 0};
}

// FindBytePair (BytePairSearch.h).

// `last` is the last place that can begin a pair: end - distance - 1.
const char* FindBytePairPlain(const char* at, const char* last, char first, size_t distance, char second,
                              char stop) {
  for (; at <= last; ++at) {
    if ((at[0] == first && at[distance] == second) || at[distance] == stop) return at;
  }
  return nullptr;
}

// EitherByteFinder (EitherByteSearch.h).

// Of two bytes one bit apart (as ':' and Ctrl-Z, or LF and Ctrl-Z), a byte is
// either exactly when, ORed with that bit, it gives the two ORed together: one
// compare a byte instead of two. The way built `Folded` takes that bit and the
// two ORed together in place of the bytes.
template <bool Folded>
const char* FindEitherBytePlain(const char* at, const char* end, char first, char second) {
  for (; at < end; ++at) {
    if (Folded ? static_cast<char>(*at | first) == second : *at == first || *at == second) return at;
  }
  return nullptr;
}

// FindCaseBlind and FindCaseBlindInText (CaseBlindFinder.h).

// Each byte lower-cased, by table: a byte loop's quickest.
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c - 'A' < 26 ? c | 0x20 : c);
  return table;
}();
inline unsigned char Fold(char byte) { return kFolded[static_cast<unsigned char>(byte)]; }

// Whether the needle (lower-cased) starts at `at`, its bytes all there.
inline bool NeedleAt(const CaseBlindFinder& finder, const char* at) {
  for (size_t k = 0; k < finder.Folded.size(); ++k) {
    if (Fold(at[k]) != static_cast<unsigned char>(finder.Folded[k])) return false;
  }
  return true;
}

// Looks at the starts in [at, last] (the last place a needle fits), the two
// bytes of the finder first, and returns the first where the needle starts,
// else null. Built `ToTextEnd` it also stops at the first Ctrl-Z of [at, last]
// and returns the earlier of the two; it is only asked for a needle without a
// Ctrl-Z, so a needle found lies wholly before the Ctrl-Z.
template <bool ToTextEnd>
const char* FindCaseBlindPlain(const CaseBlindFinder& finder, const char* at, const char* last) {
  const auto first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const auto second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  for (; at <= last; ++at) {
    if (ToTextEnd && *at == kTextEndByte) return at;
    if (Fold(at[finder.First]) == first && Fold(at[finder.Second]) == second && NeedleAt(finder, at)) return at;
  }
  return nullptr;
}

#if defined(ORVATRIX_LANES)

void ClassifyWindowsWay(const char* bytes, size_t windows, WindowMasks* into) {
  static_assert(kMaskWindow == kBlockBytes);
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) {
    const Block block = Load<Block>(bytes);
    WindowMasks& found = into[k];
    found.LineFeeds = Bits(block == Splat<Block>('\n'));
    found.CarriageReturns = Bits(block == Splat<Block>('\r'));
    found.Slashes = Bits(block == Splat<Block>('/'));
    found.Uncarried = Bits(Uncarried(block));
    found.LineFeedCount = static_cast<uint32_t>(BitCount(found.LineFeeds));
  }
}

template <bool CheckLength>
PlainLineStretch ScanLines(const char* text, size_t length, size_t longestLine) {
  static_assert(kStretchWindow == kBlockBytes);
  StretchWalk walk;
  bool broken = false;
  Lane uncarried(0);
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    const Block bytes = Load<Block>(text + base);
    const BlockMask lineFeeds = bytes == Splat<Block>('\n');
    const BlockMask slashes = bytes == Splat<Block>('/');
    // The line feeds without their CR.
    const BlockMask bare = lineFeeds & !(Load<Block>(text + base - 1) == Splat<Block>('\r'));
    uncarried = uncarried | HoldsUncarried(bytes);
    if (Any(bare) || !TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), Bits(lineFeeds),
                                             Any(slashes) ? Bits(slashes) : 0, longestLine)) {
      broken = true;
      break;
    }
  }
  return {static_cast<size_t>(walk.LastLineFeed + 1), walk.Lines, broken, Any(uncarried != Lane(0))};
}

// A stretch no longer than the longest line holds no line too long: the look
// then leaves out the test.
PlainLineStretch ScanPlainLinesWay(const char* text, size_t length, size_t longestLine) {
  return length <= longestLine ? ScanLines<false>(text, length, longestLine) : ScanLines<true>(text, length, longestLine);
}

const char* FindBytePairWay(const char* at, const char* last, char first, size_t distance, char second,
                            char stop) {
  auto pairs = [&]<typename V>(const char* place) ORVATRIX_STEP {
    const V here = Load<V>(place);
    const V there = Load<V>(place + distance);
    return ((here == Splat<V>(first)) & (there == Splat<V>(second))) | (there == Splat<V>(stop));
  };
  // Pairs are often near: a block a step with lanes of 16 bytes, whose eight
  // masks in two blocks cost more to sort out at each find than they save.
  const char* found = kLaneBytes > 16 ? FirstMatch(at, last + 1, pairs)
                                      : EachStep(at, last + 1, [&]<typename V>(const char* place) ORVATRIX_STEP {
                                          return FirstSet(place, pairs.template operator()<V>(place));
                                        });
  return found ? found : FindBytePairPlain(at, last, first, distance, second, stop);
}

template <bool Folded>
const char* FindEitherByteWay(const char* at, const char* end, char first, char second) {
  auto either = [&]<typename V>(const char* place) ORVATRIX_STEP {
    const V bytes = Load<V>(place);
    if constexpr (Folded) return (bytes | Splat<V>(first)) == Splat<V>(second);
    return (bytes == Splat<V>(first)) | (bytes == Splat<V>(second));
  };
  // The first lane alone: the byte is often near.
  if (end - at >= static_cast<ptrdiff_t>(kLaneBytes)) {
    if (const char* found = FirstSet(at, either.template operator()<Lane>(at))) return found;
    at += kLaneBytes;
  }
  const char* found = FirstMatch(at, end, either);
  return found ? found : FindEitherBytePlain<Folded>(at, end, first, second);
}

// Of the candidate starts `hits` (bit k: the place at + k) and the Ctrl-Z bytes
// `ends` of one step, the first start where the whole needle stands if it comes
// before the first Ctrl-Z, else that Ctrl-Z; null when neither.
inline const char* FirstInStep(const CaseBlindFinder& finder, const char* at, uint64_t hits, uint64_t ends) {
  if (ends != 0) hits &= (ends & (~ends + 1)) - 1;
  for (; hits != 0; hits &= hits - 1) {
    const char* candidate = at + LowestBit(hits);
    if (NeedleAt(finder, candidate)) return candidate;
  }
  return ends != 0 ? at + LowestBit(ends) : nullptr;
}

// A letter is compared with its 0x20 bit set, which makes both of its cases
// the lower one and touches no other byte's match: only a letter and its other
// case differ in that bit alone.
inline char CaseBit(char folded) { return folded >= 'a' && folded <= 'z' ? 0x20 : 0; }

// As FindCaseBlindPlain.
template <bool ToTextEnd>
const char* FindCaseBlindWay(const CaseBlindFinder& finder, const char* at, const char* last) {
  const char first = finder.Folded[finder.First];
  const char second = finder.Folded[finder.Second];
  const char* found = EachStep(at, last + 1, [&]<typename V>(const char* place) ORVATRIX_STEP -> const char* {
    const auto hits = ((Load<V>(place + finder.First) | Splat<V>(CaseBit(first))) == Splat<V>(first)) &
                      ((Load<V>(place + finder.Second) | Splat<V>(CaseBit(second))) == Splat<V>(second));
    if constexpr (ToTextEnd) {
      const auto ends = Load<V>(place) == Splat<V>(kTextEndByte);
      return Any(hits | ends) ? FirstInStep(finder, place, Bits(hits), Bits(ends)) : nullptr;
    }
    return Any(hits) ? FirstInStep(finder, place, Bits(hits), 0) : nullptr;
  });
  return found ? found : FindCaseBlindPlain<ToTextEnd>(finder, at, last);
}

#endif

}  // namespace

#if defined(ORVATRIX_LANES)
extern const VectorWays ORVATRIX_WAYS;
const VectorWays ORVATRIX_WAYS = {ClassifyWindowsWay,
                                  ScanPlainLinesWay,
                                  FindBytePairWay,
                                  {FindEitherByteWay<false>, FindEitherByteWay<true>},
                                  {FindCaseBlindWay<false>, FindCaseBlindWay<true>}};
#endif
#if defined(ORVATRIX_BASE_COMPILE)
extern const VectorWays kPlainWays;
const VectorWays kPlainWays = {ClassifyWindowsPlain,
                               ScanPlainLinesPlain,
                               FindBytePairPlain,
                               {FindEitherBytePlain<false>, FindEitherBytePlain<true>},
                               {FindCaseBlindPlain<false>, FindCaseBlindPlain<true>}};
#endif

}  // namespace orvatrix
