// The first place in a buffer that holds either of two bytes: a search for one
// byte (as memchr) that also stops at a second, so that one pass over a text
// finds what it looks for and the byte that ends the text. It looks at 64
// bytes or more a step with AVX-512 (its byte instructions, BW) or AVX2 where
// the processor has them (chosen once at run time), with the SSE2 of every
// x86-64, and one byte at a time elsewhere.
#pragma once

#include <cstddef>

#include "text/VectorInstructions.h"

namespace orvatrix {

// The first `at` in [begin, end) with *at == one or *at == other, or nullptr.
const char* FindEitherByte(const char* begin, const char* end, char one, char other);

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found);

}  // namespace orvatrix
