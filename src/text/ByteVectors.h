// The portable vector layer under the searches of this folder, on
// std::experimental::simd. A Lane is the widest byte vector the compile
// offers (16 bytes with SSE2 or Neon, 32 with AVX2, 64 with AVX-512, one byte
// in the plain build); a Block is 64 bytes as whole lanes, a Byte one byte.
// The three take the same operations, so that a search is written once for
// any of them (EachStep), and each VectorWays.cc build (VectorWays.h) makes it
// for one width.
//
// Only VectorWays.cc and the ways it includes include this. Everything here
// has internal linkage and is inlined, the library's simd operations
// included, and the ways call compiler built-ins rather than library
// functions: no copy built for a wider build can stand in for the base one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <experimental/simd>

#define ORVATRIX_VECTOR [[gnu::always_inline]] inline
// Each lane of a block, unrolled so that the lanes stay in registers.
#define ORVATRIX_EACH_LANE _Pragma("GCC unroll 64") for (size_t lane = 0; lane < kLanesInBlock; ++lane)

namespace orvatrix {
namespace {

namespace stdx = std::experimental;

using Byte = stdx::simd<uint8_t, stdx::simd_abi::scalar>;
#if defined(ORVATRIX_PLAIN_LANES)
using Lane = Byte;
#else
using Lane = stdx::native_simd<uint8_t>;
#endif
inline constexpr size_t kLaneBytes = Lane::size();
inline constexpr size_t kBlockBytes = 64;
inline constexpr size_t kLanesInBlock = kBlockBytes / kLaneBytes;

struct BlockMask {
  Lane::mask_type Lanes[kLanesInBlock];
};

struct Block {
  Lane Lanes[kLanesInBlock];

  static constexpr size_t size() { return kBlockBytes; }
  Block() = default;
  ORVATRIX_VECTOR explicit Block(uint8_t byte) {
    ORVATRIX_EACH_LANE Lanes[lane] = Lane(byte);
  }
};

// The vector of `V` bytes from `at`, and one holding `byte` in every place.
template <typename V>
ORVATRIX_VECTOR V Load(const char* at) {
  V bytes;
  bytes.copy_from(reinterpret_cast<const uint8_t*>(at), stdx::element_aligned);
  return bytes;
}
template <>
ORVATRIX_VECTOR Block Load<Block>(const char* at) {
  Block bytes;
  ORVATRIX_EACH_LANE bytes.Lanes[lane] = Load<Lane>(at + lane * kLaneBytes);
  return bytes;
}
template <typename V>
ORVATRIX_VECTOR V Splat(char byte) {
  return V(static_cast<uint8_t>(byte));
}

#define ORVATRIX_BLOCK_OPERATOR(Result, op, Left, Right)                     \
  ORVATRIX_VECTOR Result operator op(const Left& left, const Right& right) { \
    Result result;                                                           \
    ORVATRIX_EACH_LANE result.Lanes[lane] = left.Lanes[lane] op right.Lanes[lane]; \
    return result;                                                           \
  }
ORVATRIX_BLOCK_OPERATOR(BlockMask, ==, Block, Block)
ORVATRIX_BLOCK_OPERATOR(BlockMask, <, Block, Block)
ORVATRIX_BLOCK_OPERATOR(Block, |, Block, Block)
ORVATRIX_BLOCK_OPERATOR(Block, -, Block, Block)
ORVATRIX_BLOCK_OPERATOR(BlockMask, |, BlockMask, BlockMask)
ORVATRIX_BLOCK_OPERATOR(BlockMask, &, BlockMask, BlockMask)
#undef ORVATRIX_BLOCK_OPERATOR

ORVATRIX_VECTOR BlockMask operator!(const BlockMask& mask) {
  BlockMask result;
  ORVATRIX_EACH_LANE result.Lanes[lane] = !mask.Lanes[lane];
  return result;
}

// Whether a mask has a place set, and its places as bits from the lowest.
template <typename Mask>
ORVATRIX_VECTOR bool Any(const Mask& mask) {
  return stdx::any_of(mask);
}
template <>
ORVATRIX_VECTOR bool Any<BlockMask>(const BlockMask& mask) {
  Lane::mask_type any = mask.Lanes[0];
  ORVATRIX_EACH_LANE any = any | mask.Lanes[lane];
  return stdx::any_of(any);
}
template <typename Mask>
ORVATRIX_VECTOR uint64_t Bits(const Mask& mask) {
  return mask.__to_bitset().to_ullong();
}
template <>
ORVATRIX_VECTOR uint64_t Bits<BlockMask>(const BlockMask& mask) {
  uint64_t bits = 0;
  ORVATRIX_EACH_LANE bits |= Bits(mask.Lanes[lane]) << (lane * kLaneBytes);
  return bits;
}

// The lowest set bit and the highest (64 when there is none).
ORVATRIX_VECTOR int LowestBit(uint64_t bits) { return bits != 0 ? __builtin_ctzll(bits) : 64; }
ORVATRIX_VECTOR int BitsAboveHighest(uint64_t bits) { return bits != 0 ? __builtin_clzll(bits) : 64; }
ORVATRIX_VECTOR int BitCount(uint64_t bits) { return __builtin_popcountll(bits); }

// The first place in `mask` of the bytes from `at`, or null.
template <typename Mask>
ORVATRIX_VECTOR const char* FirstSet(const char* at, const Mask& mask) {
  return Any(mask) ? at + LowestBit(Bits(mask)) : nullptr;
}

// Calls step.template operator()<V>(place) over [at, end), a block at a time,
// then a lane, then a byte, each place with a whole V before `end`; the first
// answer that is not null, else null.
template <typename Step>
ORVATRIX_VECTOR const char* EachStep(const char* at, const char* end, Step&& step) {
  for (; end - at >= static_cast<ptrdiff_t>(kBlockBytes); at += kBlockBytes) {
    if (const char* found = step.template operator()<Block>(at)) return found;
  }
  for (; end - at >= static_cast<ptrdiff_t>(kLaneBytes); at += kLaneBytes) {
    if (const char* found = step.template operator()<Lane>(at)) return found;
  }
  for (; at < end; ++at) {
    if (const char* found = step.template operator()<Byte>(at)) return found;
  }
  return nullptr;
}

// IsUncarriedByte (UncarriedBytes.h) of each byte: a control byte but TAB,
// LF, FF and CR (9, 10, 12, 13: 9 to 13 but 11), or DEL.
template <typename V>
ORVATRIX_VECTOR auto Uncarried(const V& bytes) {
  const auto control = bytes < V(0x20);
  const auto allowed = ((bytes - V(9)) < V(5)) & !(bytes == V(11));
  return (control & !allowed) | (bytes == V(0x7F));
}

}  // namespace
}  // namespace orvatrix
