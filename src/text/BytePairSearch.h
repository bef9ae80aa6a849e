// SPDX-License-Identifier: GPL-3.0-or-later
// The first place in a buffer where one byte stands and another a fixed
// distance after it, or where a byte that ends the search stands that distance
// after it: a marker found by two of its bytes in a text that a third byte may
// end, in one pass, 64 places a step with the widest vector instructions the
// processor has (VectorWays.h).
#pragma once

#include <cstddef>

#include "text/VectorInstructions.h"

namespace orvatrix {

// The first `at` in [begin, end - distance) with at[0] == first and
// at[distance] == second, or with at[distance] == stop; nullptr when there is
// none. (A stop byte in the first `distance` bytes is not looked for.)
const char* FindBytePair(const char* begin, const char* end, char first, size_t distance, char second, char stop);

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindBytePairWith(VectorInstructions instructions, const char* begin, const char* end, char first,
                      size_t distance, char second, char stop, const char*& found);

}  // namespace orvatrix
