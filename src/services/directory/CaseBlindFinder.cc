#include "services/directory/CaseBlindFinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/AsciiText.h"
#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

// Lower-case of every byte; bytes other than the ASCII capitals map to themselves.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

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

// Whether the needle starts at `at`, its bytes all there.
inline bool NeedleAt(const std::string& folded, const char* at) {
  for (size_t k = 0; k < folded.size(); ++k) {
    if (Fold(at[k]) != static_cast<unsigned char>(folded[k])) return false;
  }
  return true;
}

// Whether `c` counts as the needle byte `folded`: either case of a letter.
inline bool SameByte(char c, unsigned char folded) { return Fold(c) == folded; }

// The first Ctrl-Z in [from, end), or end.
inline const char* TextEndIn(const char* from, const char* end) {
  const void* mark = std::memchr(from, kTextEndByte, static_cast<size_t>(end - from));
  return mark ? static_cast<const char*>(mark) : end;
}

// Each way looks at the starts in [begin, last] (the last place a needle fits)
// and returns the first where the needle starts, else `end`. A way built
// `ToTextEnd` also stops at the first Ctrl-Z of [begin, end), every byte looked
// at, and returns the earlier of the two; it is only asked for a needle without
// a Ctrl-Z, so a needle found lies wholly before the Ctrl-Z.

template <bool ToTextEnd>
const char* FindPlain(const CaseBlindFinder& finder, const char* begin, const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  for (const char* at = begin; at <= last; ++at) {
    if (ToTextEnd && *at == kTextEndByte) return at;
    if (SameByte(at[finder.First], first) && SameByte(at[finder.Second], second) && NeedleAt(finder.Folded, at)) {
      return at;
    }
  }
  // No needle starts in the last bytes, but the text may end among them.
  return ToTextEnd ? TextEndIn(last + 1, end) : end;
}

// Of the candidate starts `hits` (bit k: the place at + k) and the Ctrl-Z bytes
// `ends` of one step, the first start where the whole needle stands if it comes
// before the first Ctrl-Z, else that Ctrl-Z; null when neither.
template <typename Bits>
inline const char* FirstInStep(const CaseBlindFinder& finder, const char* at, Bits hits, Bits ends) {
  if (ends != 0) hits &= (ends & (~ends + 1)) - 1;
  for (; hits != 0; hits &= hits - 1) {
    const char* candidate = at + std::countr_zero(hits);
    if (NeedleAt(finder.Folded, candidate)) return candidate;
  }
  return ends != 0 ? at + std::countr_zero(ends) : nullptr;
}

using Finder = const char* (*)(const CaseBlindFinder&, const char*, const char*, const char*);

#if defined(ORVATRIX_X86) || defined(ORVATRIX_NEON)

// A letter is compared with its 0x20 bit set, which makes both of its cases
// the lower one and touches no other byte's match: only a letter and its other
// case differ in that bit alone.
inline uint8_t CaseBit(unsigned char folded) { return folded >= 'a' && folded <= 'z' ? 0x20 : 0; }

#endif

#if defined(ORVATRIX_X86)

template <bool ToTextEnd>
const char* FindSse2(const CaseBlindFinder& finder, const char* begin, const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const __m128i firstByte = _mm_set1_epi8(static_cast<char>(first));
  const __m128i secondByte = _mm_set1_epi8(static_cast<char>(second));
  const __m128i firstCase = _mm_set1_epi8(static_cast<char>(CaseBit(first)));
  const __m128i secondCase = _mm_set1_epi8(static_cast<char>(CaseBit(second)));
  const __m128i textEnd = _mm_set1_epi8(kTextEndByte);
  const char* at = begin;
  for (; at + 16 <= last + 1; at += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + finder.First));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + finder.Second));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), firstByte),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, secondCase), secondByte));
    const uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(both));
    uint32_t ends = 0;
    if constexpr (ToTextEnd) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, textEnd)));
    }
    if ((hits | ends) == 0) continue;
    if (const char* found = FirstInStep(finder, at, hits, ends)) return found;
  }
  return FindPlain<ToTextEnd>(finder, at, last, end);
}

// Two vectors a step, 64 places under one test: measured faster than one.
template <bool ToTextEnd>
__attribute__((target("avx2,bmi"))) const char* FindAvx2(const CaseBlindFinder& finder, const char* begin,
                                                         const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const __m256i firstByte = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i secondByte = _mm256_set1_epi8(static_cast<char>(second));
  const __m256i firstCase = _mm256_set1_epi8(static_cast<char>(CaseBit(first)));
  const __m256i secondCase = _mm256_set1_epi8(static_cast<char>(CaseBit(second)));
  const __m256i textEnd = _mm256_set1_epi8(kTextEndByte);
  auto both = [&](const char* at) __attribute__((target("avx2"))) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + finder.First));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + finder.Second));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstCase), firstByte),
                            _mm256_cmpeq_epi8(_mm256_or_si256(b, secondCase), secondByte));
  };
  auto ends = [&](const char* at) __attribute__((target("avx2"))) {
    return ToTextEnd ? _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), textEnd)
                     : _mm256_setzero_si256();
  };
  auto bits = [](__m256i low, __m256i high) __attribute__((target("avx2"))) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
  };
  const char* at = begin;
  for (; at + 64 <= last + 1; at += 64) {
    const __m256i lowHits = both(at), highHits = both(at + 32);
    const __m256i lowEnds = ends(at), highEnds = ends(at + 32);
    const __m256i stops = _mm256_or_si256(_mm256_or_si256(lowHits, highHits), _mm256_or_si256(lowEnds, highEnds));
    if (_mm256_testz_si256(stops, stops)) continue;
    if (const char* found = FirstInStep(finder, at, bits(lowHits, highHits), bits(lowEnds, highEnds))) return found;
  }
  return FindSse2<ToTextEnd>(finder, at, last, end);
}

// With AVX-512 each compare gives its 64 places as a mask at once, and the
// second compare is made only where the first matched.
template <bool ToTextEnd>
__attribute__((target("avx512bw,bmi"))) const char* FindAvx512(const CaseBlindFinder& finder, const char* begin,
                                                               const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const __m512i firstByte = _mm512_set1_epi8(static_cast<char>(first));
  const __m512i secondByte = _mm512_set1_epi8(static_cast<char>(second));
  const __m512i firstCase = _mm512_set1_epi8(static_cast<char>(CaseBit(first)));
  const __m512i secondCase = _mm512_set1_epi8(static_cast<char>(CaseBit(second)));
  const __m512i textEnd = _mm512_set1_epi8(kTextEndByte);
  const char* at = begin;
  for (; at + 64 <= last + 1; at += 64) {
    const __m512i a = _mm512_loadu_si512(at + finder.First);
    const __m512i b = _mm512_loadu_si512(at + finder.Second);
    const uint64_t hits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_or_si512(a, firstCase), firstByte),
                                                      _mm512_or_si512(b, secondCase), secondByte);
    uint64_t ends = 0;
    if constexpr (ToTextEnd) ends = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), textEnd);
    if ((hits | ends) == 0) continue;
    if (const char* found = FirstInStep(finder, at, hits, ends)) return found;
  }
  return FindAvx2<ToTextEnd>(finder, at, last, end);
}

#endif

#if defined(ORVATRIX_NEON)

// One bit a byte of a compare's 16 bytes: each byte weighted by its place in
// its eight, and each eight added up.
inline uint32_t NeonBits(uint8x16_t matches) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t weighted = vandq_u8(matches, weights);
  return static_cast<uint32_t>(vaddv_u8(vget_low_u8(weighted))) |
         static_cast<uint32_t>(vaddv_u8(vget_high_u8(weighted))) << 8;
}

// As the SSE2 way, with arm64's Advanced SIMD, which every arm64 processor has.
template <bool ToTextEnd>
const char* FindNeon(const CaseBlindFinder& finder, const char* begin, const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const uint8x16_t firstByte = vdupq_n_u8(first);
  const uint8x16_t secondByte = vdupq_n_u8(second);
  const uint8x16_t firstCase = vdupq_n_u8(CaseBit(first));
  const uint8x16_t secondCase = vdupq_n_u8(CaseBit(second));
  const uint8x16_t textEnd = vdupq_n_u8(static_cast<uint8_t>(kTextEndByte));
  const char* at = begin;
  for (; at + 16 <= last + 1; at += 16) {
    const uint8x16_t a = vld1q_u8(reinterpret_cast<const uint8_t*>(at + finder.First));
    const uint8x16_t b = vld1q_u8(reinterpret_cast<const uint8_t*>(at + finder.Second));
    const uint8x16_t both =
        vandq_u8(vceqq_u8(vorrq_u8(a, firstCase), firstByte), vceqq_u8(vorrq_u8(b, secondCase), secondByte));
    uint8x16_t ends = vdupq_n_u8(0);
    if constexpr (ToTextEnd) ends = vceqq_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(at)), textEnd);
    if (vmaxvq_u8(vorrq_u8(both, ends)) == 0) continue;
    if (const char* found = FirstInStep(finder, at, NeonBits(both), NeonBits(ends))) return found;
  }
  return FindPlain<ToTextEnd>(finder, at, last, end);
}

#endif

template <bool ToTextEnd>
constexpr std::pair<VectorInstructions, Finder> kWays[] = {
#if defined(ORVATRIX_NEON)
    {VectorInstructions::Neon, FindNeon<ToTextEnd>},
#endif
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx512, FindAvx512<ToTextEnd>},
    {VectorInstructions::Avx2, FindAvx2<ToTextEnd>},
    {VectorInstructions::Sse2, FindSse2<ToTextEnd>},
#endif
    {VectorInstructions::Plain, FindPlain<ToTextEnd>},
};

template <bool ToTextEnd>
const char* FindWith(Finder find, const CaseBlindFinder& finder, const char* begin, const char* end) {
  const size_t length = finder.Folded.size();
  if (length == 0) return begin;
  if constexpr (ToTextEnd) {
    // A needle that holds a Ctrl-Z would reach past the end of the text.
    if (finder.HoldsTextEnd || static_cast<size_t>(end - begin) < length) return TextEndIn(begin, end);
  }
  if (static_cast<size_t>(end - begin) < length) return end;
  return find(finder, begin, end - length, end);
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
  static const Finder best = WidestWay(kWays<false>);
  return FindWith<false>(best, finder, begin, end);
}

const char* FindCaseBlindInText(const CaseBlindFinder& finder, const char* begin, const char* end) {
  static const Finder best = WidestWay(kWays<true>);
  return FindWith<true>(best, finder, begin, end);
}

bool FindCaseBlindWith(VectorInstructions instructions, bool inText, const CaseBlindFinder& finder,
                       const char* begin, const char* end, const char*& found) {
  const Finder find = inText ? WayFor(kWays<true>, instructions) : WayFor(kWays<false>, instructions);
  if (find == nullptr) return false;
  found = inText ? FindWith<true>(find, finder, begin, end) : FindWith<false>(find, finder, begin, end);
  return true;
}

}  // namespace orvatrix
