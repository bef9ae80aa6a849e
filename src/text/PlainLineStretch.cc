#include "text/PlainLineStretch.h"

#include <bit>
#include <utility>

#include "text/BbsLineGuard.h"
#include "text/UncarriedBytes.h"
#include "text/VectorIntrinsics.h"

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
template <bool CheckLength = true>
inline bool TakeWindow(StretchWalk& walk, int64_t base, uint64_t lineFeeds, uint64_t slashes, size_t longestLine) {
  // A slash inside a line needs a look when it stands where a piece after the
  // first may begin.
  for (uint64_t rest = slashes; rest != 0; rest &= rest - 1) {
    const int at = std::countr_zero(rest);
    const uint64_t before = lineFeeds & ((uint64_t{1} << at) - 1);
    const int64_t lineStart = before != 0 ? base + 64 - std::countl_zero(before) : walk.LastLineFeed + 1;
    if (base + at - lineStart >= static_cast<int64_t>(kBbsLinePiece)) return false;
  }
  // Without a branch on whether the window has a line feed, which text makes
  // hard to foresee: with none, the first is "at" base + 64 and the last does
  // not move.
  if constexpr (CheckLength) {
    const int64_t firstLineFeed = base + std::countr_zero(lineFeeds);
    // The first line's text, its CR left out.
    if (firstLineFeed - 1 - (walk.LastLineFeed + 1) > static_cast<int64_t>(longestLine) && lineFeeds != 0) {
      return false;
    }
  }
  // (std::countl_zero of no line feed is 64.)
  const int64_t lastLineFeed = base + 63 - std::countl_zero(lineFeeds);
  walk.LastLineFeed = lineFeeds != 0 ? lastLineFeed : walk.LastLineFeed;
  walk.Lines += static_cast<uint32_t>(std::popcount(lineFeeds));
  return true;
}

inline PlainLineStretch Taken(const StretchWalk& walk, bool broken, bool holdsUncarried) {
  return {static_cast<size_t>(walk.LastLineFeed + 1), walk.Lines, broken, holdsUncarried};
}

using StretchScan = PlainLineStretch (*)(const char*, size_t, size_t);

PlainLineStretch ScanPlain(const char* text, size_t length, size_t longestLine) {
  StretchWalk walk;
  bool holdsUncarried = false;
  bool stopped = false;
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    uint64_t lineFeeds = 0, slashes = 0, broken = 0;
    for (size_t k = 0; k < kStretchWindow; ++k) {
      const char byte = text[base + k];
      const char before = text[static_cast<ptrdiff_t>(base + k) - 1];
      lineFeeds |= static_cast<uint64_t>(byte == '\n') << k;
      slashes |= static_cast<uint64_t>(byte == '/') << k;
      broken |= static_cast<uint64_t>((byte == '\n' && before != '\r') || (byte == '/' && before == '\n')) << k;
      holdsUncarried |= IsUncarriedByte(static_cast<unsigned char>(byte));
    }
    if (broken != 0 || !TakeWindow(walk, static_cast<int64_t>(base), lineFeeds, slashes, longestLine)) {
      stopped = true;
      break;
    }
  }
  return Taken(walk, stopped, holdsUncarried);
}

#if defined(ORVATRIX_X86)

inline uint64_t Bits(__m128i matches, unsigned at) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(matches))) << at;
}

template <bool CheckLength>
__attribute__((target("popcnt,bmi,lzcnt"))) PlainLineStretch ScanSse2Lines(const char* text, size_t length,
                                                                          size_t longestLine) {
  StretchWalk walk;
  bool stopped = false;
  __m128i uncarried = _mm_setzero_si128();
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    uint64_t lineFeeds = 0, slashes = 0, broken = 0;
    for (unsigned quarter = 0; quarter < kStretchWindow; quarter += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + quarter));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + quarter - 1));
      const __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
      const __m128i slash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'));
      const __m128i bad =
          _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')), lineFeed),
                       _mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\n')), slash));
      uncarried = _mm_or_si128(uncarried, UncarriedBytes(bytes));
      lineFeeds |= Bits(lineFeed, quarter);
      slashes |= Bits(slash, quarter);
      broken |= Bits(bad, quarter);
    }
    if (broken != 0 || !TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), lineFeeds, slashes, longestLine)) {
      stopped = true;
      break;
    }
  }
  return Taken(walk, stopped, _mm_movemask_epi8(_mm_cmpeq_epi8(uncarried, _mm_setzero_si128())) != 0xFFFF);
}

template <bool CheckLength>
__attribute__((target("avx2,popcnt,bmi,lzcnt"))) PlainLineStretch ScanAvx2Lines(const char* text, size_t length,
                                                                               size_t longestLine) {
  StretchWalk walk;
  bool stopped = false;
  __m256i uncarried = _mm256_setzero_si256();
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i slash = _mm256_set1_epi8('/');
  auto bits = [](__m256i matches, unsigned at) __attribute__((target("avx2"))) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(matches))) << at;
  };
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    const char* window = text + base;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 32));
    const __m256i lowBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window - 1));
    const __m256i highBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 31));
    const __m256i lowLineFeeds = _mm256_cmpeq_epi8(low, lineFeed);
    const __m256i highLineFeeds = _mm256_cmpeq_epi8(high, lineFeed);
    const __m256i lowSlashes = _mm256_cmpeq_epi8(low, slash);
    const __m256i highSlashes = _mm256_cmpeq_epi8(high, slash);
    // A line feed without its CR, a slash that begins a line.
    const __m256i bad = _mm256_or_si256(
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(lowBefore, carriageReturn), lowLineFeeds),
                        _mm256_andnot_si256(_mm256_cmpeq_epi8(highBefore, carriageReturn), highLineFeeds)),
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(lowBefore, lineFeed), lowSlashes),
                        _mm256_and_si256(_mm256_cmpeq_epi8(highBefore, lineFeed), highSlashes)));
    uncarried = _mm256_or_si256(uncarried, _mm256_or_si256(UncarriedBytes(low), UncarriedBytes(high)));
    if (!_mm256_testz_si256(bad, bad)) {
      stopped = true;
      break;
    }
    const uint64_t slashes =
        _mm256_testz_si256(_mm256_or_si256(lowSlashes, highSlashes), _mm256_or_si256(lowSlashes, highSlashes))
            ? 0
            : bits(lowSlashes, 0) | bits(highSlashes, 32);
    if (!TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), bits(lowLineFeeds, 0) | bits(highLineFeeds, 32),
                                 slashes, longestLine)) {
      stopped = true;
      break;
    }
  }
  return Taken(walk, stopped, !_mm256_testz_si256(uncarried, uncarried));
}


// With AVX-512 a window is one vector and each compare gives its mask at
// once.
struct Avx512Window {
  uint64_t LineFeeds;
  uint64_t Slashes;
  uint64_t Broken;
};

__attribute__((target("avx512bw"))) inline Avx512Window ClassifyAvx512(const char* window, uint64_t& uncarried) {
  const __m512i bytes = _mm512_loadu_si512(window);
  const __m512i before = _mm512_loadu_si512(window - 1);
  const uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
  const uint64_t slashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('/'));
  const uint64_t broken = (lineFeeds & ~_mm512_cmpeq_epi8_mask(before, _mm512_set1_epi8('\r'))) |
                          (slashes & _mm512_cmpeq_epi8_mask(before, _mm512_set1_epi8('\n')));
  uncarried |= UncarriedBytes(bytes);
  return {lineFeeds, slashes, broken};
}

template <bool CheckLength>
__attribute__((target("avx512bw,popcnt,bmi,lzcnt"))) PlainLineStretch ScanAvx512Lines(const char* text, size_t length,
                                                                                     size_t longestLine) {
  StretchWalk walk;
  bool stopped = false;
  uint64_t uncarried = 0;
  size_t base = 0;
  if constexpr (!CheckLength) {
    // Four windows a step while none holds a broken line or a slash: their
    // lines are taken without a look at each window.
    constexpr size_t kStep = 4;
    for (; base + kStep * kStretchWindow <= length; base += kStep * kStretchWindow) {
      Avx512Window windows[kStep];
      uint64_t needsLook = 0;
      // Counted only for a step taken whole: the windows after one that needs
      // a look are not looked at.
      uint64_t stepUncarried = 0;
      for (size_t k = 0; k < kStep; ++k) {
        windows[k] = ClassifyAvx512(text + base + k * kStretchWindow, stepUncarried);
        needsLook |= windows[k].Broken | windows[k].Slashes;
      }
      if (needsLook != 0) break;
      uncarried |= stepUncarried;
      for (size_t k = 0; k < kStep; ++k) {
        const uint64_t lineFeeds = windows[k].LineFeeds;
        const int64_t last = static_cast<int64_t>(base + k * kStretchWindow) + 63 - std::countl_zero(lineFeeds);
        walk.LastLineFeed = lineFeeds != 0 ? last : walk.LastLineFeed;
        walk.Lines += static_cast<uint32_t>(std::popcount(lineFeeds));
      }
    }
  }
  for (; base + kStretchWindow <= length; base += kStretchWindow) {
    const Avx512Window window = ClassifyAvx512(text + base, uncarried);
    if (window.Broken != 0 ||
        !TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), window.LineFeeds, window.Slashes, longestLine)) {
      stopped = true;
      break;
    }
  }
  return Taken(walk, stopped, uncarried != 0);
}
#endif

#if defined(ORVATRIX_NEON)

// One bit a byte of the 64 bytes that four compares of 16 found: each byte
// weighted by its place in its eight, then added up pairwise three times.
inline uint64_t NeonBits(const uint8x16_t (&matches)[4]) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t low = vpaddq_u8(vandq_u8(matches[0], weights), vandq_u8(matches[1], weights));
  const uint8x16_t high = vpaddq_u8(vandq_u8(matches[2], weights), vandq_u8(matches[3], weights));
  const uint8x16_t all = vpaddq_u8(low, high);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(all, all)), 0);
}

inline bool NeonAnySet(const uint8x16_t (&matches)[4]) {
  return vmaxvq_u8(vorrq_u8(vorrq_u8(matches[0], matches[1]), vorrq_u8(matches[2], matches[3]))) != 0;
}

template <bool CheckLength>
PlainLineStretch ScanNeonLines(const char* text, size_t length, size_t longestLine) {
  StretchWalk walk;
  bool stopped = false;
  uint8x16_t uncarried = vdupq_n_u8(0);
  for (size_t base = 0; base + kStretchWindow <= length; base += kStretchWindow) {
    const auto* window = reinterpret_cast<const uint8_t*>(text + base);
    uint8x16_t lineFeeds[4], slashes[4], broken[4];
    for (int k = 0; k < 4; ++k) {
      const uint8x16_t bytes = vld1q_u8(window + 16 * k);
      const uint8x16_t before = vld1q_u8(window + 16 * k - 1);
      lineFeeds[k] = vceqq_u8(bytes, vdupq_n_u8('\n'));
      slashes[k] = vceqq_u8(bytes, vdupq_n_u8('/'));
      broken[k] = vorrq_u8(vbicq_u8(lineFeeds[k], vceqq_u8(before, vdupq_n_u8('\r'))),
                           vandq_u8(slashes[k], vceqq_u8(before, vdupq_n_u8('\n'))));
      uncarried = vorrq_u8(uncarried, UncarriedBytes(bytes));
    }
    if (NeonAnySet(broken) ||
        !TakeWindow<CheckLength>(walk, static_cast<int64_t>(base), NeonBits(lineFeeds),
                                 NeonAnySet(slashes) ? NeonBits(slashes) : 0, longestLine)) {
      stopped = true;
      break;
    }
  }
  return Taken(walk, stopped, vmaxvq_u8(uncarried) != 0);
}

#endif

// A stretch no longer than the longest line holds no line too long: the look
// then leaves out the test.
template <StretchScan Short, StretchScan Long>
PlainLineStretch ByLength(const char* text, size_t length, size_t longestLine) {
  return length <= longestLine ? Short(text, length, longestLine) : Long(text, length, longestLine);
}

constexpr std::pair<VectorInstructions, StretchScan> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx512, ByLength<ScanAvx512Lines<false>, ScanAvx512Lines<true>>},
    {VectorInstructions::Avx2, ByLength<ScanAvx2Lines<false>, ScanAvx2Lines<true>>},
    {VectorInstructions::Sse2Popcnt, ByLength<ScanSse2Lines<false>, ScanSse2Lines<true>>},
#endif
#if defined(ORVATRIX_NEON)
    {VectorInstructions::Neon, ByLength<ScanNeonLines<false>, ScanNeonLines<true>>},
#endif
    {VectorInstructions::Plain, ScanPlain},
};

}  // namespace

PlainLineStretch ScanPlainLines(const char* text, size_t length, size_t longestLine) {
  static const StretchScan best = WidestWay(kWays);
  return best(text, length, longestLine);
}

bool ScanPlainLinesWith(VectorInstructions instructions, const char* text, size_t length, size_t longestLine,
                        PlainLineStretch& stretch) {
  const StretchScan scan = WayFor(kWays, instructions);
  if (scan == nullptr) return false;
  stretch = scan(text, length, longestLine);
  return true;
}

}  // namespace orvatrix
