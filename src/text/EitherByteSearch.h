// The first place in a buffer that holds either of two bytes: a search for one
// byte (as memchr) that also stops at a second, so that one pass over a text
// finds what it looks for and the byte that ends the text. It looks at 64
// bytes or more a step with AVX-512 (its byte instructions, BW) or AVX2 where
// the processor has them (chosen once at run time), 16 at a time with the SSE2
// of every x86-64 or the Neon of every arm64, and one byte at a time elsewhere.
#pragma once

#include <cstddef>

#include "text/VectorInstructions.h"

namespace orvatrix {

namespace either_byte {

// Of two bytes one bit apart (as ':' and Ctrl-Z, or LF and Ctrl-Z), a byte is
// either exactly when, ORed with that bit, it gives the two ORed together: one
// compare a byte instead of two. Decided where the call is made, for the
// constant bytes of the callers.
constexpr bool OneBitApart(char one, char other) {
  const auto bit = static_cast<unsigned char>(one ^ other);
  return bit != 0 && (bit & (bit - 1)) == 0;
}

const char* FindOneBitApart(const char* begin, const char* end, char bit, char both);
const char* FindTwoBytes(const char* begin, const char* end, char one, char other);

}  // namespace either_byte

// The first `at` in [begin, end) with *at == one or *at == other, or nullptr.
inline const char* FindEitherByte(const char* begin, const char* end, char one, char other) {
  if (either_byte::OneBitApart(one, other)) {
    return either_byte::FindOneBitApart(begin, end, static_cast<char>(one ^ other), static_cast<char>(one | other));
  }
  return either_byte::FindTwoBytes(begin, end, one, other);
}

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found);

}  // namespace orvatrix
