// SPDX-License-Identifier: GPL-3.0-or-later
// The searches of this folder at one vector width. Each is written in
// VectorWays.cc over the vector layer (ByteVectors.h), and the build compiles
// that file once for each width the processor may have (the target's base one:
// SSE2 on x86-64, Neon on arm64; SSE4.2, AVX2 and AVX-512 on x86-64), each time
// with the compiler's options for it; the base compile also holds the plain
// ways, the searches a byte at a time.
#pragma once

#include <cstddef>

#include "text/ByteMasks.h"
#include "text/CaseBlindFinder.h"
#include "text/PlainLineStretch.h"
#include "text/VectorInstructions.h"

namespace orvatrix {

struct VectorWays {
  void (*ClassifyWindows)(const char* bytes, size_t windows, WindowMasks* into);
  PlainLineStretch (*ScanPlainLines)(const char* text, size_t length, size_t longestLine);
  // `last`: the last place that can begin a pair.
  const char* (*FindBytePair)(const char* begin, const char* last, char first, size_t distance, char second,
                              char stop);
  // [folded]: see VectorWays.cc and EitherByteSearch.cc.
  const char* (*FindEitherByte[2])(const char* begin, const char* end, char first, char second);
  // [to the text end]: over the starts in [begin, last], null when none.
  const char* (*FindCaseBlind[2])(const CaseBlindFinder& finder, const char* begin, const char* last);
};

// The ways built for those instructions, or null when there are none or the
// processor lacks them.
const VectorWays* WaysFor(VectorInstructions instructions);

// The ways of the widest instructions the processor has, chosen once.
const VectorWays& BestWays();

// Calls `use` with the ways built for those instructions, for a search's
// ...With function; false (nothing called) when there are none.
template <typename Use>
bool WithWays(VectorInstructions instructions, Use&& use) {
  const VectorWays* ways = WaysFor(instructions);
  if (ways != nullptr) use(*ways);
  return ways != nullptr;
}

}  // namespace orvatrix
