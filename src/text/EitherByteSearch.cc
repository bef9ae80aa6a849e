#include "text/EitherByteSearch.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

using EitherFinder = const char* (*)(const char*, const char*, char, char);

const char* FindPlain(const char* begin, const char* end, char one, char other) {
  for (const char* at = begin; at < end; ++at) {
    if (*at == one || *at == other) return at;
  }
  return nullptr;
}

#if defined(ORVATRIX_X86)

// Each way looks at the first vector alone (the byte is often near), then at
// four vectors a step while they hold neither byte, then at one, and takes the
// last bytes as the tail of a whole vector that ends where the buffer ends
// (the bytes before them already looked at); a buffer shorter than one vector
// goes to the narrower way.

inline __m128i Matches(const char* at, __m128i ones, __m128i others) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_or_si128(_mm_cmpeq_epi8(bytes, ones), _mm_cmpeq_epi8(bytes, others));
}

inline uint64_t Bits(__m128i matches) { return static_cast<uint32_t>(_mm_movemask_epi8(matches)); }

const char* FindSse2(const char* begin, const char* end, char one, char other) {
  if (end - begin < 16) return FindPlain(begin, end, one, other);
  const __m128i ones = _mm_set1_epi8(one);
  const __m128i others = _mm_set1_epi8(other);
  const char* at = begin;
  if (const uint64_t found = Bits(Matches(at, ones, others))) return at + std::countr_zero(found);
  at += 16;
  for (; end - at >= 64; at += 64) {
    const __m128i a = Matches(at, ones, others);
    const __m128i b = Matches(at + 16, ones, others);
    const __m128i c = Matches(at + 32, ones, others);
    const __m128i d = Matches(at + 48, ones, others);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      return at + std::countr_zero(Bits(a) | Bits(b) << 16 | Bits(c) << 32 | Bits(d) << 48);
    }
  }
  for (; end - at >= 16; at += 16) {
    if (const uint64_t found = Bits(Matches(at, ones, others))) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const uint64_t found = Bits(Matches(end - 16, ones, others)) >> (16 - (end - at));
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

__attribute__((target("avx2"))) inline __m256i Matches(const char* at, __m256i ones, __m256i others) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, ones), _mm256_cmpeq_epi8(bytes, others));
}

__attribute__((target("avx2"))) inline uint64_t Bits(__m256i matches) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(matches));
}

__attribute__((target("avx2,bmi"))) const char* FindAvx2(const char* begin, const char* end, char one,
                                                         char other) {
  if (end - begin < 32) return FindSse2(begin, end, one, other);
  const __m256i ones = _mm256_set1_epi8(one);
  const __m256i others = _mm256_set1_epi8(other);
  const char* at = begin;
  if (const uint64_t found = Bits(Matches(at, ones, others))) return at + std::countr_zero(found);
  at += 32;
  for (; end - at >= 128; at += 128) {
    const __m256i a = Matches(at, ones, others);
    const __m256i b = Matches(at + 32, ones, others);
    const __m256i c = Matches(at + 64, ones, others);
    const __m256i d = Matches(at + 96, ones, others);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (!_mm256_testz_si256(any, any)) {
      if (const uint64_t low = Bits(a) | Bits(b) << 32) return at + std::countr_zero(low);
      return at + 64 + std::countr_zero(Bits(c) | Bits(d) << 32);
    }
  }
  for (; end - at >= 32; at += 32) {
    if (const uint64_t found = Bits(Matches(at, ones, others))) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const uint64_t found = Bits(Matches(end - 32, ones, others)) >> (32 - (end - at));
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

// With AVX-512 each compare gives its mask at once, and the tail is read with
// a masked load, which touches no byte outside the mask.
__attribute__((target("avx512bw"))) inline uint64_t Matches(const char* at, __m512i ones, __m512i others) {
  const __m512i bytes = _mm512_loadu_si512(at);
  return _mm512_cmpeq_epi8_mask(bytes, ones) | _mm512_cmpeq_epi8_mask(bytes, others);
}

__attribute__((target("avx512bw,bmi"))) const char* FindAvx512(const char* begin, const char* end, char one,
                                                               char other) {
  const __m512i ones = _mm512_set1_epi8(one);
  const __m512i others = _mm512_set1_epi8(other);
  const char* at = begin;
  if (end - at >= 64) {
    if (const uint64_t found = Matches(at, ones, others)) return at + std::countr_zero(found);
    at += 64;
  }
  for (; end - at >= 256; at += 256) {
    const uint64_t a = Matches(at, ones, others);
    const uint64_t b = Matches(at + 64, ones, others);
    const uint64_t c = Matches(at + 128, ones, others);
    const uint64_t d = Matches(at + 192, ones, others);
    if ((a | b | c | d) != 0) {
      if (a != 0) return at + std::countr_zero(a);
      if (b != 0) return at + 64 + std::countr_zero(b);
      if (c != 0) return at + 128 + std::countr_zero(c);
      return at + 192 + std::countr_zero(d);
    }
  }
  for (; end - at >= 64; at += 64) {
    if (const uint64_t found = Matches(at, ones, others)) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const __mmask64 tail = ~uint64_t{0} >> (64 - (end - at));
  const __m512i bytes = _mm512_maskz_loadu_epi8(tail, at);
  const uint64_t found =
      _mm512_mask_cmpeq_epi8_mask(tail, bytes, ones) | _mm512_mask_cmpeq_epi8_mask(tail, bytes, others);
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

#endif

constexpr std::pair<VectorInstructions, EitherFinder> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx512, FindAvx512},
    {VectorInstructions::Avx2, FindAvx2},
    {VectorInstructions::Sse2, FindSse2},
#endif
    {VectorInstructions::Plain, FindPlain},
};

}  // namespace

const char* FindEitherByte(const char* begin, const char* end, char one, char other) {
  static const EitherFinder best = WidestWay(kWays);
  return best(begin, end, one, other);
}

bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found) {
  const EitherFinder find = WayFor(kWays, instructions);
  if (find == nullptr) return false;
  found = find(begin, end, one, other);
  return true;
}

}  // namespace orvatrix
