// SPDX-License-Identifier: GPL-3.0-or-later
// The line feeds, carriage returns, slashes and uncarried bytes (see
// UncarriedBytes.h) of text, found a 64-byte window at a time with the widest
// vector instructions the processor has (VectorWays.h). What splits and cuts
// lines reads these masks instead of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/VectorInstructions.h"

namespace orvatrix {

// Bytes per window: one bit each in a mask.
inline constexpr size_t kMaskWindow = 64;

// The bytes of one window, one bit a byte from the lowest.
struct WindowMasks {
  uint64_t LineFeeds = 0;
  uint64_t CarriageReturns = 0;
  uint64_t Slashes = 0;
  uint64_t Uncarried = 0;
  // How many bits LineFeeds has, counted with the masks.
  uint32_t LineFeedCount = 0;
};

// Classifies `windows` whole windows of bytes from `bytes` into `into`, with
// the best of the ways below that the processor has.
void ClassifyWindows(const char* bytes, size_t windows, WindowMasks* into);

// Classifies with the way built for those instructions; false (and nothing
// classified) when there is none or the processor lacks them.
bool ClassifyWindowsWith(VectorInstructions instructions, const char* bytes, size_t windows, WindowMasks* into);

// The masks of the first `length` bytes (less than a window).
WindowMasks ClassifyShortWindow(const char* bytes, size_t length);

}  // namespace orvatrix
