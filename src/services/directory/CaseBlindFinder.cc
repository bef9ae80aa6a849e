#include "services/directory/CaseBlindFinder.h"

#include <array>
#include <bit>
#include <cstdint>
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

// The first start in [begin, last] (the last place a needle fits), one place at
// a time.
const char* FindPlain(const CaseBlindFinder& finder, const char* begin, const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  for (const char* at = begin; at <= last; ++at) {
    if (SameByte(at[finder.First], first) && SameByte(at[finder.Second], second) && NeedleAt(finder.Folded, at)) {
      return at;
    }
  }
  return end;
}

using Finder = const char* (*)(const CaseBlindFinder&, const char*, const char*, const char*);

#if defined(ORVATRIX_X86)

// A letter is compared with its 0x20 bit set, which makes both of its cases
// the lower one and touches no other byte's match: only a letter and its other
// case differ in that bit alone.
inline uint8_t CaseBit(unsigned char folded) { return folded >= 'a' && folded <= 'z' ? 0x20 : 0; }

const char* FindSse2(const CaseBlindFinder& finder, const char* begin, const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const __m128i firstByte = _mm_set1_epi8(static_cast<char>(first));
  const __m128i secondByte = _mm_set1_epi8(static_cast<char>(second));
  const __m128i firstCase = _mm_set1_epi8(static_cast<char>(CaseBit(first)));
  const __m128i secondCase = _mm_set1_epi8(static_cast<char>(CaseBit(second)));
  const char* at = begin;
  for (; at + 16 <= last + 1; at += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + finder.First));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + finder.Second));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), firstByte),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, secondCase), secondByte));
    for (uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
      const char* candidate = at + std::countr_zero(bits);
      if (NeedleAt(finder.Folded, candidate)) return candidate;
    }
  }
  return FindPlain(finder, at, last, end);
}

__attribute__((target("avx2"))) const char* FindAvx2(const CaseBlindFinder& finder, const char* begin,
                                                     const char* last, const char* end) {
  const unsigned char first = static_cast<unsigned char>(finder.Folded[finder.First]);
  const unsigned char second = static_cast<unsigned char>(finder.Folded[finder.Second]);
  const __m256i firstByte = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i secondByte = _mm256_set1_epi8(static_cast<char>(second));
  const __m256i firstCase = _mm256_set1_epi8(static_cast<char>(CaseBit(first)));
  const __m256i secondCase = _mm256_set1_epi8(static_cast<char>(CaseBit(second)));
  const char* at = begin;
  for (; at + 32 <= last + 1; at += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + finder.First));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + finder.Second));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstCase), firstByte),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(b, secondCase), secondByte));
    for (uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
      const char* candidate = at + std::countr_zero(bits);
      if (NeedleAt(finder.Folded, candidate)) return candidate;
    }
  }
  return FindSse2(finder, at, last, end);
}

#endif

constexpr std::pair<VectorInstructions, Finder> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx2, FindAvx2},
    {VectorInstructions::Sse2, FindSse2},
#endif
    {VectorInstructions::Plain, FindPlain},
};

const char* FindWith(Finder find, const CaseBlindFinder& finder, const char* begin, const char* end) {
  const size_t length = finder.Folded.size();
  if (length == 0) return begin;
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
  finder.First = std::min(rarest, other);
  finder.Second = std::max(rarest, other);
  return finder;
}

const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end) {
  static const Finder best = WidestWay(kWays);
  return FindWith(best, finder, begin, end);
}

bool FindCaseBlindWith(VectorInstructions instructions, const CaseBlindFinder& finder, const char* begin,
                       const char* end, const char*& found) {
  const Finder find = WayFor(kWays, instructions);
  if (find == nullptr) return false;
  found = FindWith(find, finder, begin, end);
  return true;
}

}  // namespace orvatrix
