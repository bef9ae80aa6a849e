// ScanPlainLines (PlainLineStretch.h) at the width of the build: see
// VectorWays.h.
#pragma once

#include "text/BbsLineGuard.h"
#include "text/ByteVectors.h"
#include "text/PlainLineStretch.h"

namespace orvatrix {
namespace {

// Where a stretch's walk stands: the last line feed taken (-1 is the one before
// the stretch) and the lines taken.
struct StretchWalk {
  int64_t LastLineFeed = -1;
  uint32_t Lines = 0;
};

// Takes the window at `base` whose lines all end with CR LF and begin without
// a slash; false when a line of it breaks the rule in another way. Only a
// window's first line can be long: the others begin inside it. `CheckLength`:
// whether a line of the stretch may be longer than the longest, which none is
// when the stretch is not.
template <bool CheckLength>
inline bool TakeWindow(StretchWalk& walk, int64_t base, uint64_t lineFeeds, uint64_t slashes, size_t longestLine) {
  // A slash inside a line needs a look when it stands where a piece after the
  // first may begin.
  for (uint64_t rest = slashes; rest != 0; rest &= rest - 1) {
    const int at = LowestBit(rest);
    const uint64_t before = lineFeeds & ((uint64_t{1} << at) - 1);
    const int64_t lineStart = before != 0 ? base + 64 - BitsAboveHighest(before) : walk.LastLineFeed + 1;
    if (base + at - lineStart >= static_cast<int64_t>(kBbsLinePiece)) return false;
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

template <bool CheckLength>
PlainLineStretch ScanLines(const char* text, size_t length, size_t longestLine) {
  static_assert(kStretchWindow == kBlockBytes);
  StretchWalk walk;
  bool broken = false;
  BlockMask uncarried{};
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    const Block bytes = Load<Block>(text + base);
    const Block before = Load<Block>(text + base - 1);
    const BlockMask lineFeeds = bytes == Splat<Block>('\n');
    const BlockMask slashes = bytes == Splat<Block>('/');
    // A line feed without its CR, a slash that begins a line.
    const BlockMask bad = (lineFeeds & !(before == Splat<Block>('\r'))) | (slashes & (before == Splat<Block>('\n')));
    uncarried = uncarried | Uncarried(bytes);
    if (Any(bad) || !TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), Bits(lineFeeds),
                                             Any(slashes) ? Bits(slashes) : 0, longestLine)) {
      broken = true;
      break;
    }
  }
  return {static_cast<size_t>(walk.LastLineFeed + 1), walk.Lines, broken, Any(uncarried)};
}

// A stretch no longer than the longest line holds no line too long: the look
// then leaves out the test.
PlainLineStretch ScanPlainLinesWay(const char* text, size_t length, size_t longestLine) {
  return length <= longestLine ? ScanLines<false>(text, length, longestLine) : ScanLines<true>(text, length, longestLine);
}

}  // namespace
}  // namespace orvatrix
