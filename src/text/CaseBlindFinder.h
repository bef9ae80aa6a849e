// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a text inside a buffer with ASCII letters compared without regard to
// case, without copying or case-folding the buffer: two of the needle's bytes,
// the rarest in text, are looked for together 64 places a step with the widest
// vector instructions the processor has (VectorWays.h), and only where both
// stand is the whole needle compared.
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
  // Whether the needle holds a Ctrl-Z, so that no text can hold it whole.
  bool HoldsTextEnd = false;
};

CaseBlindFinder MakeCaseBlindFinder(std::string_view needle);

// The first place in [begin, end) where the needle starts, or end when it does
// not occur. An empty needle is found at begin.
const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end);

// For a buffer of raw file bytes whose text ends at its first Ctrl-Z (1Ah):
// the first place in [begin, end) where the needle starts before that Ctrl-Z,
// else the Ctrl-Z, else end. The place holds a Ctrl-Z exactly when the text
// ends there; a needle found lies wholly before it. Every byte up to the place
// is looked at in the same pass as the needle's bytes. An empty needle is
// found at begin.
const char* FindCaseBlindInText(const CaseBlindFinder& finder, const char* begin, const char* end);

// FindCaseBlindInText (`inText`) or FindCaseBlind with the way built for those
// instructions; false (and `found` untouched) when there is none or the
// processor lacks them.
bool FindCaseBlindWith(VectorInstructions instructions, bool inText, const CaseBlindFinder& finder,
                       const char* begin, const char* end, const char*& found);

}  // namespace orvatrix
