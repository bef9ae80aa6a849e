#include "text/EitherByteSearch.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

using EitherFinder = const char* (*)(const char*, const char*, char, char);

// Of two bytes one bit apart (as ':' and Ctrl-Z, or LF and Ctrl-Z), a byte is
// either exactly when, ORed with that bit, it gives the two ORed together: one
// compare a byte instead of two. A way built `Folded` takes that bit and the
// two ORed together in place of the bytes.
bool OneBitApart(char one, char other) {
  const auto bit = static_cast<unsigned char>(one ^ other);
  return bit != 0 && (bit & (bit - 1)) == 0;
}
template <bool Folded>
inline bool IsEither(char byte, char first, char second) {
  if constexpr (Folded) return static_cast<char>(byte | first) == second;
  return byte == first || byte == second;
}

template <bool Folded>
const char* FindPlain(const char* begin, const char* end, char first, char second) {
  for (const char* at = begin; at < end; ++at) {
    if (IsEither<Folded>(*at, first, second)) return at;
  }
  return nullptr;
}

#if defined(ORVATRIX_X86)

// Each way looks at the first vector alone (the byte is often near), then at
// four vectors a step while they hold neither byte, then at one, and takes the
// last bytes as the tail of a whole vector that ends where the buffer ends
// (the bytes before them already looked at); a buffer shorter than one vector
// goes to the narrower way.

template <bool Folded>
inline __m128i Matches(const char* at, __m128i first, __m128i second) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if constexpr (Folded) return _mm_cmpeq_epi8(_mm_or_si128(bytes, first), second);
  return _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
}

inline uint64_t Bits(__m128i matches) { return static_cast<uint32_t>(_mm_movemask_epi8(matches)); }

template <bool Folded>
const char* FindSse2(const char* begin, const char* end, char firstByte, char secondByte) {
  if (end - begin < 16) return FindPlain<Folded>(begin, end, firstByte, secondByte);
  const __m128i first = _mm_set1_epi8(firstByte);
  const __m128i second = _mm_set1_epi8(secondByte);
  const char* at = begin;
  if (const uint64_t found = Bits(Matches<Folded>(at, first, second))) return at + std::countr_zero(found);
  at += 16;
  for (; end - at >= 64; at += 64) {
    const __m128i a = Matches<Folded>(at, first, second);
    const __m128i b = Matches<Folded>(at + 16, first, second);
    const __m128i c = Matches<Folded>(at + 32, first, second);
    const __m128i d = Matches<Folded>(at + 48, first, second);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      return at + std::countr_zero(Bits(a) | Bits(b) << 16 | Bits(c) << 32 | Bits(d) << 48);
    }
  }
  for (; end - at >= 16; at += 16) {
    if (const uint64_t found = Bits(Matches<Folded>(at, first, second))) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const uint64_t found = Bits(Matches<Folded>(end - 16, first, second)) >> (16 - (end - at));
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

template <bool Folded>
__attribute__((target("avx2"))) inline __m256i Matches(const char* at, __m256i first, __m256i second) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  if constexpr (Folded) return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, first), second);
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(bytes, second));
}

__attribute__((target("avx2"))) inline uint64_t Bits(__m256i matches) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(matches));
}

template <bool Folded>
__attribute__((target("avx2,bmi"))) const char* FindAvx2(const char* begin, const char* end, char firstByte,
                                                         char secondByte) {
  if (end - begin < 32) return FindSse2<Folded>(begin, end, firstByte, secondByte);
  const __m256i first = _mm256_set1_epi8(firstByte);
  const __m256i second = _mm256_set1_epi8(secondByte);
  const char* at = begin;
  if (const uint64_t found = Bits(Matches<Folded>(at, first, second))) return at + std::countr_zero(found);
  at += 32;
  for (; end - at >= 128; at += 128) {
    const __m256i a = Matches<Folded>(at, first, second);
    const __m256i b = Matches<Folded>(at + 32, first, second);
    const __m256i c = Matches<Folded>(at + 64, first, second);
    const __m256i d = Matches<Folded>(at + 96, first, second);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (!_mm256_testz_si256(any, any)) {
      if (const uint64_t low = Bits(a) | Bits(b) << 32) return at + std::countr_zero(low);
      return at + 64 + std::countr_zero(Bits(c) | Bits(d) << 32);
    }
  }
  for (; end - at >= 32; at += 32) {
    if (const uint64_t found = Bits(Matches<Folded>(at, first, second))) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const uint64_t found = Bits(Matches<Folded>(end - 32, first, second)) >> (32 - (end - at));
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

// With AVX-512 each compare gives its mask at once, and the tail is read with
// a masked load, which touches no byte outside the mask.
template <bool Folded>
__attribute__((target("avx512bw"))) inline uint64_t Matches(__m512i bytes, __m512i first, __m512i second,
                                                            __mmask64 within = ~__mmask64{0}) {
  if constexpr (Folded) return _mm512_mask_cmpeq_epi8_mask(within, _mm512_or_si512(bytes, first), second);
  return _mm512_mask_cmpeq_epi8_mask(within, bytes, first) | _mm512_mask_cmpeq_epi8_mask(within, bytes, second);
}

template <bool Folded>
__attribute__((target("avx512bw"))) inline uint64_t Matches(const char* at, __m512i first, __m512i second) {
  return Matches<Folded>(_mm512_loadu_si512(at), first, second);
}

template <bool Folded>
__attribute__((target("avx512bw,bmi"))) const char* FindAvx512(const char* begin, const char* end, char firstByte,
                                                               char secondByte) {
  const __m512i first = _mm512_set1_epi8(firstByte);
  const __m512i second = _mm512_set1_epi8(secondByte);
  const char* at = begin;
  if (end - at >= 64) {
    if (const uint64_t found = Matches<Folded>(at, first, second)) return at + std::countr_zero(found);
    at += 64;
  }
  for (; end - at >= 256; at += 256) {
    const uint64_t a = Matches<Folded>(at, first, second);
    const uint64_t b = Matches<Folded>(at + 64, first, second);
    const uint64_t c = Matches<Folded>(at + 128, first, second);
    const uint64_t d = Matches<Folded>(at + 192, first, second);
    if ((a | b | c | d) != 0) {
      if (a != 0) return at + std::countr_zero(a);
      if (b != 0) return at + 64 + std::countr_zero(b);
      if (c != 0) return at + 128 + std::countr_zero(c);
      return at + 192 + std::countr_zero(d);
    }
  }
  for (; end - at >= 64; at += 64) {
    if (const uint64_t found = Matches<Folded>(at, first, second)) return at + std::countr_zero(found);
  }
  if (at == end) return nullptr;
  const __mmask64 tail = ~uint64_t{0} >> (64 - (end - at));
  const uint64_t found = Matches<Folded>(_mm512_maskz_loadu_epi8(tail, at), first, second, tail);
  return found != 0 ? at + std::countr_zero(found) : nullptr;
}

#endif

#if defined(ORVATRIX_NEON)

// As the x86 ways; a vector's matches become four bits a byte by narrowing
// each pair of bytes shifted right by four.
template <bool Folded>
inline uint8x16_t Matches(const char* at, uint8x16_t first, uint8x16_t second) {
  const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(at));
  if constexpr (Folded) return vceqq_u8(vorrq_u8(bytes, first), second);
  return vorrq_u8(vceqq_u8(bytes, first), vceqq_u8(bytes, second));
}

inline uint64_t NibbleBits(uint8x16_t matches) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(matches), 4)), 0);
}

template <bool Folded>
const char* FindNeon(const char* begin, const char* end, char firstByte, char secondByte) {
  if (end - begin < 16) return FindPlain<Folded>(begin, end, firstByte, secondByte);
  const uint8x16_t first = vdupq_n_u8(static_cast<uint8_t>(firstByte));
  const uint8x16_t second = vdupq_n_u8(static_cast<uint8_t>(secondByte));
  const char* at = begin;
  if (const uint64_t found = NibbleBits(Matches<Folded>(at, first, second))) return at + std::countr_zero(found) / 4;
  at += 16;
  for (; end - at >= 64; at += 64) {
    const uint8x16_t a = Matches<Folded>(at, first, second);
    const uint8x16_t b = Matches<Folded>(at + 16, first, second);
    const uint8x16_t c = Matches<Folded>(at + 32, first, second);
    const uint8x16_t d = Matches<Folded>(at + 48, first, second);
    if (vmaxvq_u8(vorrq_u8(vorrq_u8(a, b), vorrq_u8(c, d))) != 0) {
      const uint8x16_t vectors[] = {a, b, c, d};
      for (int k = 0;; ++k) {
        if (const uint64_t found = NibbleBits(vectors[k])) return at + 16 * k + std::countr_zero(found) / 4;
      }
    }
  }
  for (; end - at >= 16; at += 16) {
    if (const uint64_t found = NibbleBits(Matches<Folded>(at, first, second))) {
      return at + std::countr_zero(found) / 4;
    }
  }
  if (at == end) return nullptr;
  const uint64_t found = NibbleBits(Matches<Folded>(end - 16, first, second)) >> (4 * (16 - (end - at)));
  return found != 0 ? at + std::countr_zero(found) / 4 : nullptr;
}

#endif

template <bool Folded>
constexpr std::pair<VectorInstructions, EitherFinder> kWays[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx512, FindAvx512<Folded>},
    {VectorInstructions::Avx2, FindAvx2<Folded>},
    {VectorInstructions::Sse2, FindSse2<Folded>},
#endif
#if defined(ORVATRIX_NEON)
    {VectorInstructions::Neon, FindNeon<Folded>},
#endif
    {VectorInstructions::Plain, FindPlain<Folded>},
};

}  // namespace

EitherByteFinder::EitherByteFinder(char one, char other) {
  static const EitherFinder foldedWay = WidestWay(kWays<true>);
  static const EitherFinder twoByteWay = WidestWay(kWays<false>);
  const bool folded = OneBitApart(one, other);
  way_ = folded ? foldedWay : twoByteWay;
  first_ = folded ? static_cast<char>(one ^ other) : one;
  second_ = folded ? static_cast<char>(one | other) : other;
}

bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found) {
  const bool folded = OneBitApart(one, other);
  const EitherFinder find = WayFor(folded ? kWays<true> : kWays<false>, instructions);
  if (find == nullptr) return false;
  found = folded ? find(begin, end, static_cast<char>(one ^ other), static_cast<char>(one | other))
                 : find(begin, end, one, other);
  return true;
}

}  // namespace orvatrix
