// The bytes that a BBS message does not carry as text: the control bytes other
// than TAB, LF, FF and CR, and DEL. A NUL loses the rest of its line at the BBS
// and the others are mangled; a file that holds one goes another way. The rule
// stands here byte by byte and in the vector form each look at text uses.
#pragma once

#include <string_view>

#include "text/VectorIntrinsics.h"

namespace orvatrix {

constexpr bool IsUncarriedByte(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') || byte == 0x7F;
}

// Byte by byte, for the few bytes that no vector look reaches.
inline bool HoldsUncarriedByte(std::string_view bytes) {
  for (const char byte : bytes) {
    if (IsUncarriedByte(static_cast<unsigned char>(byte))) return true;
  }
  return false;
}

#if defined(ORVATRIX_X86)
// All ones in each byte of `chunk` that is uncarried.
inline __m128i UncarriedBytes(__m128i chunk) {
  auto is = [&](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
  const __m128i allowed = _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\f'), is('\r')));
  return _mm_or_si128(_mm_andnot_si128(allowed, control), is(0x7F));
}

// Not zero in each byte of `chunk` that is uncarried, zero in the others: the
// byte's high nibble picks a row (0x, 1x or 7x) and its low nibble the bytes
// of that row that are uncarried, both by table.
__attribute__((target("avx2"))) inline __m256i UncarriedBytes(__m256i chunk) {
  // Rows: 1 for 0x, 2 for 1x, 4 for 7x.
  const __m256i rows = _mm256_setr_epi8(1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                        1, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0);
  // Of 0x all but TAB, LF, FF and CR; all of 1x; of 7x only DEL.
  const __m256i columns = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 2, 2, 3, 7,  //
                                           3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 2, 2, 3, 7);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);
  const __m256i low = _mm256_and_si256(chunk, nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(rows, high), _mm256_shuffle_epi8(columns, low));
}

// A bit set for each byte of `chunk` that is uncarried. A control byte is
// allowed when the table, looked up by its low nibble, gives the byte back:
// only TAB, LF, FF and CR do.
__attribute__((target("avx512bw"))) inline uint64_t UncarriedBytes(__m512i chunk) {
  alignas(64) static constexpr char kAllowedControls[64] = {
      -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, '\f', '\r', -1, -1,  //
      -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, '\f', '\r', -1, -1,  //
      -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, '\f', '\r', -1, -1,  //
      -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, '\f', '\r', -1, -1};
  const __m512i allowedControls = _mm512_load_si512(kAllowedControls);
  const uint64_t control = _mm512_cmple_epu8_mask(chunk, _mm512_set1_epi8(0x1F));
  const uint64_t allowed = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(allowedControls, chunk), chunk);
  return (control & ~allowed) | _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(0x7F));
}
#endif

#if defined(ORVATRIX_NEON)
// All ones in each byte of `chunk` that is uncarried. A control byte is allowed
// when the table, looked up by the byte itself (bytes from 16 on find nothing),
// says so: TAB, LF, FF and CR.
inline uint8x16_t UncarriedBytes(uint8x16_t chunk) {
  const uint8x16_t allowedControls = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0};
  const uint8x16_t control = vcltq_u8(chunk, vdupq_n_u8(0x20));
  return vorrq_u8(vbicq_u8(control, vqtbl1q_u8(allowedControls, chunk)), vceqq_u8(chunk, vdupq_n_u8(0x7F)));
}
#endif

}  // namespace orvatrix
