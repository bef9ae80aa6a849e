// Finding a text inside a buffer with ASCII letters compared without regard to
// case, without copying or case-folding the buffer: two of the needle's bytes,
// the rarest in text, are looked for together 32 (AVX2) or 16 (SSE2) places
// at a time, and only where both stand is the whole needle compared. The
// vector width is chosen once at run time; a processor without either takes
// a plain loop of the same shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/VectorInstructions.h"

namespace orvatrix {

struct CaseBlindFinder {
  // The needle with its ASCII letters lower-cased.
  std::string Folded;
  // The two places of the needle looked for first (the same for a needle of
  // one byte), First before Second.
  size_t First = 0;
  size_t Second = 0;
};

CaseBlindFinder MakeCaseBlindFinder(std::string_view needle);

// The first place in [begin, end) where the needle starts, or end when it does
// not occur. An empty needle is found at begin.
const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end);

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindCaseBlindWith(VectorInstructions instructions, const CaseBlindFinder& finder, const char* begin,
                       const char* end, const char*& found);

}  // namespace orvatrix
