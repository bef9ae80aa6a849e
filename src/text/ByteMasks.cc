#include "text/ByteMasks.h"

#include <utility>

#include "text/UncarriedBytes.h"
#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

// The bits set in `bits` without the POPCNT instruction, which the x86-64
// baseline may not assume (std::popcount would be a library call there).
inline uint32_t SoftwareBitCount(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<uint32_t>((bits * 0x0101010101010101u) >> 56);
}

using Classifier = void (*)(const char*, size_t, WindowMasks*);

#if defined(ORVATRIX_X86)

inline uint64_t Bits16(__m128i matches, unsigned at) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(matches))) << at;
}

// The masks of a window with SSE2.
inline WindowMasks Sse2Window(const char* bytes) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i slash = _mm_set1_epi8('/');
  WindowMasks found;
  for (unsigned quarter = 0; quarter < kMaskWindow; quarter += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + quarter));
    found.LineFeeds |= Bits16(_mm_cmpeq_epi8(chunk, lineFeed), quarter);
    found.CarriageReturns |= Bits16(_mm_cmpeq_epi8(chunk, carriageReturn), quarter);
    found.Slashes |= Bits16(_mm_cmpeq_epi8(chunk, slash), quarter);
    found.Uncarried |= Bits16(UncarriedBytes(chunk), quarter);
  }
  return found;
}

void ClassifySse2(const char* bytes, size_t windows, WindowMasks* into) {
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) {
    into[k] = Sse2Window(bytes);
    into[k].LineFeedCount = SoftwareBitCount(into[k].LineFeeds);
  }
}

__attribute__((target("popcnt"))) void ClassifySse2Popcnt(const char* bytes, size_t windows, WindowMasks* into) {
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) {
    into[k] = Sse2Window(bytes);
    into[k].LineFeedCount = static_cast<uint32_t>(__builtin_popcountll(into[k].LineFeeds));
  }
}

__attribute__((target("avx2,popcnt"))) void ClassifyAvx2(const char* bytes, size_t windows, WindowMasks* into) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i slash = _mm256_set1_epi8('/');
  auto bits = [](__m256i matches, unsigned at) __attribute__((target("avx2"))) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(matches))) << at;
  };
  // UncarriedBytes leaves the others zero.
  auto nonZero = [](__m256i bytes, unsigned at) __attribute__((target("avx2"))) {
    return static_cast<uint64_t>(
               ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()))))
           << at;
  };
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    WindowMasks& found = into[k];
    found.LineFeeds = bits(_mm256_cmpeq_epi8(low, lineFeed), 0) | bits(_mm256_cmpeq_epi8(high, lineFeed), 32);
    found.CarriageReturns =
        bits(_mm256_cmpeq_epi8(low, carriageReturn), 0) | bits(_mm256_cmpeq_epi8(high, carriageReturn), 32);
    found.Slashes = bits(_mm256_cmpeq_epi8(low, slash), 0) | bits(_mm256_cmpeq_epi8(high, slash), 32);
    found.Uncarried = nonZero(UncarriedBytes(low), 0) | nonZero(UncarriedBytes(high), 32);
    found.LineFeedCount = static_cast<uint32_t>(__builtin_popcountll(found.LineFeeds));
  }
}

#endif

void ClassifyPlain(const char* bytes, size_t windows, WindowMasks* into) {
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) into[k] = ClassifyShortWindow(bytes, kMaskWindow);
}

constexpr std::pair<VectorInstructions, Classifier> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx2, ClassifyAvx2},
    {VectorInstructions::Sse2Popcnt, ClassifySse2Popcnt},
    {VectorInstructions::Sse2, ClassifySse2},
#endif
    {VectorInstructions::Plain, ClassifyPlain},
};

}  // namespace

void ClassifyWindows(const char* bytes, size_t windows, WindowMasks* into) {
  static const Classifier best = WidestWay(kWays);
  best(bytes, windows, into);
}

bool ClassifyWindowsWith(VectorInstructions instructions, const char* bytes, size_t windows, WindowMasks* into) {
  const Classifier classifier = WayFor(kWays, instructions);
  if (classifier == nullptr) return false;
  classifier(bytes, windows, into);
  return true;
}

WindowMasks ClassifyShortWindow(const char* bytes, size_t length) {
  WindowMasks found;
  for (size_t k = 0; k < length && k < kMaskWindow; ++k) {
    found.LineFeeds |= static_cast<uint64_t>(bytes[k] == '\n') << k;
    found.CarriageReturns |= static_cast<uint64_t>(bytes[k] == '\r') << k;
    found.Slashes |= static_cast<uint64_t>(bytes[k] == '/') << k;
    found.Uncarried |= static_cast<uint64_t>(IsUncarriedByte(static_cast<unsigned char>(bytes[k]))) << k;
  }
  found.LineFeedCount = SoftwareBitCount(found.LineFeeds);
  return found;
}

}  // namespace orvatrix
