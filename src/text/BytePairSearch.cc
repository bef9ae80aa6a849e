#include "text/BytePairSearch.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

using PairFinder = const char* (*)(const char*, const char*, char, size_t, char, char);

// `last` is the last place that can begin a pair: end - distance - 1.
const char* FindPlain(const char* begin, const char* last, char first, size_t distance, char second, char stop) {
  for (const char* at = begin; at <= last; ++at) {
    if ((at[0] == first && at[distance] == second) || at[distance] == stop) return at;
  }
  return nullptr;
}

#if defined(ORVATRIX_X86)

const char* FindSse2(const char* begin, const char* last, char first, size_t distance, char second, char stop) {
  const __m128i firstByte = _mm_set1_epi8(first);
  const __m128i secondByte = _mm_set1_epi8(second);
  const __m128i stopByte = _mm_set1_epi8(stop);
  const char* at = begin;
  for (; at + 15 <= last; at += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + distance));
    const int bits = _mm_movemask_epi8(_mm_or_si128(
        _mm_and_si128(_mm_cmpeq_epi8(a, firstByte), _mm_cmpeq_epi8(b, secondByte)), _mm_cmpeq_epi8(b, stopByte)));
    if (bits != 0) return at + std::countr_zero(static_cast<unsigned>(bits));
  }
  return FindPlain(at, last, first, distance, second, stop);
}

__attribute__((target("avx2"))) const char* FindAvx2(const char* begin, const char* last, char first,
                                                     size_t distance, char second, char stop) {
  const __m256i firstByte = _mm256_set1_epi8(first);
  const __m256i secondByte = _mm256_set1_epi8(second);
  const __m256i stopByte = _mm256_set1_epi8(stop);
  const char* at = begin;
  for (; at + 31 <= last; at += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + distance));
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, firstByte), _mm256_cmpeq_epi8(b, secondByte)),
                        _mm256_cmpeq_epi8(b, stopByte))));
    if (bits != 0) return at + std::countr_zero(bits);
  }
  return FindSse2(at, last, first, distance, second, stop);
}

#endif

constexpr std::pair<VectorInstructions, PairFinder> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx2, FindAvx2},
    {VectorInstructions::Sse2, FindSse2},
#endif
    {VectorInstructions::Plain, FindPlain},
};

const char* FindWith(PairFinder find, const char* begin, const char* end, char first, size_t distance, char second,
                     char stop) {
  if (static_cast<size_t>(end - begin) <= distance) return nullptr;
  return find(begin, end - distance - 1, first, distance, second, stop);
}

}  // namespace

const char* FindBytePair(const char* begin, const char* end, char first, size_t distance, char second, char stop) {
  static const PairFinder best = WidestWay(kWays);
  return FindWith(best, begin, end, first, distance, second, stop);
}

bool FindBytePairWith(VectorInstructions instructions, const char* begin, const char* end, char first,
                      size_t distance, char second, char stop, const char*& found) {
  const PairFinder find = WayFor(kWays, instructions);
  if (find == nullptr) return false;
  found = FindWith(find, begin, end, first, distance, second, stop);
  return true;
}

}  // namespace orvatrix
