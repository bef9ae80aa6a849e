// The first place in a buffer where one byte stands and another a fixed
// distance after it: a marker found by two of its bytes, 32 places at a time
// with AVX2 where the processor has it (chosen once at run time), 16 with the
// SSE2 of every x86-64, one at a time elsewhere.
#pragma once

#include <cstddef>

#include "text/VectorInstructions.h"

namespace orvatrix {

// The first `at` in [begin, end - distance) with at[0] == first and
// at[distance] == second, or nullptr.
const char* FindBytePair(const char* begin, const char* end, char first, size_t distance, char second);

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindBytePairWith(VectorInstructions instructions, const char* begin, const char* end, char first,
                      size_t distance, char second, const char*& found);

}  // namespace orvatrix
