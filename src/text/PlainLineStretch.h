// SPDX-License-Identifier: GPL-3.0-or-later
// How far a stretch of text, from the start of a line, holds only lines that a
// BBS message takes as they stand: each ended by CR LF, with no slash where the
// BBS could read a command (at the start of a line, or 79 bytes or more into
// it, where a piece after the first may begin), and none longer than a given
// length. Such lines go out as the file holds them, many at a time; the look
// runs 64 bytes at a time with the widest vector instructions the processor has
// (VectorWays.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/VectorInstructions.h"

namespace orvatrix {

inline constexpr size_t kStretchWindow = 64;

struct PlainLineStretch {
  // [0, LinesEnd) of the stretch are such lines, whole; 0 when none is.
  size_t LinesEnd = 0;
  // How many lines that is.
  uint32_t Lines = 0;
  // Whether the look stopped at a window where a line breaks the rule; else it
  // took every whole window.
  bool Broken = false;
  // Whether a byte of the windows looked at is uncarried (IsUncarriedByte).
  bool HoldsUncarried = false;
};

// Looks at the whole windows of 64 bytes in the `length` bytes from `text` on,
// up to the first window where a line breaks the rule, and takes the lines that
// end before it. `text[-1]` must be readable and a line feed: the stretch
// begins a line. A line whose text (its CR LF left out) is longer than
// `longestLine` breaks the rule; `longestLine` is at least 64.
PlainLineStretch ScanPlainLines(const char* text, size_t length, size_t longestLine);

// With the way built for those instructions; false (nothing looked at) when
// there is none or the processor lacks them.
bool ScanPlainLinesWith(VectorInstructions instructions, const char* text, size_t length, size_t longestLine,
                        PlainLineStretch& stretch);

}  // namespace orvatrix
