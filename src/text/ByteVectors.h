// SPDX-License-Identifier: GPL-3.0-or-later
// The portable vector layer of the searches in VectorWays.cc, over
// std::experimental::simd. A Lane is the widest byte vector of the compile (16
// bytes with SSE2, SSE4.2 or Neon, 32 with AVX2, 64 with AVX-512), a Block 64
// bytes as whole lanes; the two take the same operations, so that a search is
// written once for both (EachStep).
//
// Everything here has internal linkage and is inlined, the library's simd
// operations too, and the searches use compiler built-ins, not library
// functions: no copy built for a wider width can stand in for the base one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <experimental/simd>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif
// Where the processor has vector instructions: the vector ways are built.
#if defined(__SSE2__) || defined(__aarch64__)
#define ORVATRIX_LANES 1
#endif

#define ORVATRIX_VECTOR [[gnu::always_inline]] inline
// For the steps given to EachStep, which are lambdas.
#define ORVATRIX_STEP __attribute__((always_inline))
// Unrolled, so that the lanes of a block stay in registers.
#define ORVATRIX_EACH_LANE _Pragma("GCC unroll 64") for (size_t lane = 0; lane < kLanesInBlock; ++lane)

namespace orvatrix {
namespace {

namespace stdx = std::experimental;

using Lane = stdx::native_simd<uint8_t>;
inline constexpr size_t kLaneBytes = Lane::size();
inline constexpr size_t kBlockBytes = 64;
inline constexpr size_t kLanesInBlock = kBlockBytes / kLaneBytes;

struct BlockMask {
  Lane::mask_type Lanes[kLanesInBlock];
};

struct Block {
  Lane Lanes[kLanesInBlock];

  Block() = default;
  ORVATRIX_VECTOR explicit Block(uint8_t byte) { ORVATRIX_EACH_LANE Lanes[lane] = Lane(byte); }
};

#define ORVATRIX_BLOCK_OPERATOR(Result, op, Operand)                                         \
  ORVATRIX_VECTOR Result operator op(const Operand& left, const Operand& right) {            \
    Result result;                                                                           \
    ORVATRIX_EACH_LANE result.Lanes[lane] = left.Lanes[lane] op right.Lanes[lane];           \
    return result;                                                                           \
  }
ORVATRIX_BLOCK_OPERATOR(BlockMask, ==, Block)
ORVATRIX_BLOCK_OPERATOR(Block, |, Block)
ORVATRIX_BLOCK_OPERATOR(BlockMask, |, BlockMask)
ORVATRIX_BLOCK_OPERATOR(BlockMask, &, BlockMask)
#undef ORVATRIX_BLOCK_OPERATOR

ORVATRIX_VECTOR BlockMask operator!(const BlockMask& mask) {
  BlockMask result;
  ORVATRIX_EACH_LANE result.Lanes[lane] = !mask.Lanes[lane];
  return result;
}

// The bytes from `at`, and `byte` in every place.
template <typename V>
ORVATRIX_VECTOR V Load(const char* at) {
  V bytes;
  if constexpr (std::is_same_v<V, Block>) {
    ORVATRIX_EACH_LANE bytes.Lanes[lane] = Load<Lane>(at + lane * kLaneBytes);
  } else {
    bytes.copy_from(reinterpret_cast<const uint8_t*>(at), stdx::element_aligned);
  }
  return bytes;
}
template <typename V>
ORVATRIX_VECTOR V Splat(char byte) {
  return V(static_cast<uint8_t>(byte));
}

// The places of a mask as bits from the lowest.
template <typename Mask>
ORVATRIX_VECTOR uint64_t Bits(const Mask& mask) {
  if constexpr (std::is_same_v<Mask, BlockMask>) {
    uint64_t bits = 0;
    ORVATRIX_EACH_LANE bits |= Bits(mask.Lanes[lane]) << (lane * kLaneBytes);
    return bits;
  } else {
    return mask.__to_bitset().to_ullong();
  }
}
template <typename Mask>
ORVATRIX_VECTOR bool Any(const Mask& mask) {
  if constexpr (std::is_same_v<Mask, BlockMask>) {
    Lane::mask_type any = mask.Lanes[0];
    ORVATRIX_EACH_LANE any = any | mask.Lanes[lane];
    return stdx::any_of(any);
  } else {
    return stdx::any_of(mask);
  }
}

// The lowest set bit and the bits above the highest (64 when none is set),
// without a branch on whether one is: the compiler makes TZCNT and LZCNT of
// these where the width has them, else BSF or BSR and a conditional move.
ORVATRIX_VECTOR int LowestBit(uint64_t bits) { return bits != 0 ? __builtin_ctzll(bits) : 64; }
ORVATRIX_VECTOR int BitsAboveHighest(uint64_t bits) { return bits != 0 ? __builtin_clzll(bits) : 64; }
// Without an instruction for it the built-in would call the compiler's library.
ORVATRIX_VECTOR int BitCount(uint64_t bits) {
#if defined(__POPCNT__) || defined(__aarch64__)
  return __builtin_popcountll(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
#endif
}

// The first place of `mask` in the bytes from `at`, or null.
template <typename Mask>
ORVATRIX_VECTOR const char* FirstSet(const char* at, const Mask& mask) {
  return Any(mask) ? at + LowestBit(Bits(mask)) : nullptr;
}

// step.template operator()<V>(place) over [at, end) a block a step, then a
// lane, each place with a whole V before `end`: the first answer that is not
// null, else null with `at` where the last bytes, less than a lane, begin.
template <typename Step>
ORVATRIX_VECTOR const char* EachStep(const char*& at, const char* end, Step&& step) {
  for (; end - at >= static_cast<ptrdiff_t>(kBlockBytes); at += kBlockBytes) {
    if (const char* found = step.template operator()<Block>(at)) return found;
  }
  for (; end - at >= static_cast<ptrdiff_t>(kLaneBytes); at += kLaneBytes) {
    if (const char* found = step.template operator()<Lane>(at)) return found;
  }
  return nullptr;
}

// The first place in [at, end) where matches.template operator()<V>(place), a
// mask of the V bytes from a place, sets one: two blocks a step under one
// test, then as EachStep.
template <typename Matches>
ORVATRIX_VECTOR const char* FirstMatch(const char*& at, const char* end, Matches&& matches) {
  for (; end - at >= static_cast<ptrdiff_t>(2 * kBlockBytes); at += 2 * kBlockBytes) {
    const BlockMask low = matches.template operator()<Block>(at);
    const BlockMask high = matches.template operator()<Block>(at + kBlockBytes);
    if (Any(low | high)) return at + (Any(low) ? LowestBit(Bits(low)) : kBlockBytes + LowestBit(Bits(high)));
  }
  return EachStep(at, end, [&]<typename V>(const char* place) ORVATRIX_STEP {
    return FirstSet(place, matches.template operator()<V>(place));
  });
}

#if defined(ORVATRIX_LANES)
#if defined(__SSE2__) && !defined(__SSSE3__)
// All ones in each byte that is uncarried (IsUncarriedByte, UncarriedBytes.h),
// zero in the others. SSE2 alone has no byte shuffle: a control byte but TAB,
// LF, FF and CR (9 to 13 but 11), or DEL.
ORVATRIX_VECTOR Lane UncarriedBytes(const Lane& bytes) {
  const auto allowed = ((bytes - Lane(9)) < Lane(5)) & !(bytes == Lane(11));
  Lane uncarried(0);
  where(((bytes < Lane(0x20)) & !allowed) | (bytes == Lane(0x7F)), uncarried) = Lane(0xFF);
  return uncarried;
}
#else
// Each byte's entry in `table` at its low four bits, or its high four (`High`),
// with the byte shuffle and the shift of the width: the library's shift of
// bytes does not compile unoptimised for x86. x86's shuffle reads an index's
// low four bits (and gives 0 where its highest bit is set, as in no uncarried
// byte), Neon's all eight.
template <bool High>
ORVATRIX_VECTOR Lane LookUpNibbles(const uint8_t (&table)[16], const Lane& bytes) {
#if defined(__AVX512BW__)
  auto shift = [](const Lane& v) { return Lane(_mm512_srli_epi16(static_cast<__m512i>(v), 4)); };
  auto shuffle = [](const Lane& t, const Lane& at) { return Lane(_mm512_shuffle_epi8(static_cast<__m512i>(t), static_cast<__m512i>(at))); };
#elif defined(__AVX2__)
  auto shift = [](const Lane& v) { return Lane(_mm256_srli_epi16(static_cast<__m256i>(v), 4)); };
  auto shuffle = [](const Lane& t, const Lane& at) { return Lane(_mm256_shuffle_epi8(static_cast<__m256i>(t), static_cast<__m256i>(at))); };
#elif defined(__SSSE3__)
  auto shift = [](const Lane& v) { return Lane(_mm_srli_epi16(static_cast<__m128i>(v), 4)); };
  auto shuffle = [](const Lane& t, const Lane& at) { return Lane(_mm_shuffle_epi8(static_cast<__m128i>(t), static_cast<__m128i>(at))); };
#else
  auto shift = [](const Lane& v) { return Lane(vshrq_n_u8(static_cast<uint8x16_t>(v), 4)); };
  auto shuffle = [](const Lane& t, const Lane& at) { return Lane(vqtbl1q_u8(static_cast<uint8x16_t>(t), static_cast<uint8x16_t>(at))); };
#endif
#if defined(__aarch64__)
  const Lane at = High ? shift(bytes) : bytes & Lane(0x0F);
#else
  const Lane at = High ? shift(bytes) & Lane(0x0F) : bytes;
#endif
  return shuffle(Lane([&](auto place) { return table[place % 16]; }), at);
}

// Not zero in each byte that is uncarried (IsUncarriedByte, UncarriedBytes.h),
// zero in the others: the byte's high four bits pick a row (0x, 1x or 7x), its
// low four bits the bytes of that row that are uncarried. Rows: 1 for 0x, 2 for
// 1x, 4 for 7x; of 0x all but TAB, LF, FF and CR, all of 1x, of 7x only DEL.
ORVATRIX_VECTOR Lane UncarriedBytes(const Lane& bytes) {
  static constexpr uint8_t kRows[16] = {1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr uint8_t kColumns[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 2, 2, 3, 7};
  return LookUpNibbles<true>(kRows, bytes) & LookUpNibbles<false>(kColumns, bytes);
}
#endif

// The uncarried bytes of a block; and not zero where a byte of it is.
ORVATRIX_VECTOR BlockMask Uncarried(const Block& bytes) {
  BlockMask result;
  ORVATRIX_EACH_LANE result.Lanes[lane] = UncarriedBytes(bytes.Lanes[lane]) != Lane(0);
  return result;
}
ORVATRIX_VECTOR Lane HoldsUncarried(const Block& bytes) {
  Lane any(0);
  ORVATRIX_EACH_LANE any = any | UncarriedBytes(bytes.Lanes[lane]);
  return any;
}
#endif

}  // namespace
}  // namespace orvatrix
