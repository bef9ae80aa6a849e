// The ways of the searches of this folder at one vector width. Each search is
// written once, over the vector layer (ByteVectors.h), in its own *Way.h;
// VectorWays.cc gathers them into one table, and the build compiles it once
// for each width the processor may have (the base one of the target: SSE2 on
// x86-64, Neon on arm64; plain one byte at a time; AVX2 and AVX-512 on x86-64),
// each time with the compiler's options for that width.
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
  // [folded] (EitherByteWay.h).
  const char* (*FindEitherByte[2])(const char* begin, const char* end, char first, char second);
  // [to the text end] over the starts in [begin, last] (CaseBlindWay.h).
  const char* (*FindCaseBlind[2])(const CaseBlindFinder& finder, const char* begin, const char* last);
};

// The ways built for those instructions, or null when there are none or the
// processor lacks them.
const VectorWays* WaysFor(VectorInstructions instructions);

// The ways of the widest instructions the processor has, chosen once.
const VectorWays& BestWays();

}  // namespace orvatrix
