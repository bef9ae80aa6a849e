// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ByteMasks.h"

#include <algorithm>
#include <cstring>

#include "text/VectorWays.h"

namespace orvatrix {

void ClassifyWindows(const char* bytes, size_t windows, WindowMasks* into) {
  BestWays().ClassifyWindows(bytes, windows, into);
}

bool ClassifyWindowsWith(VectorInstructions instructions, const char* bytes, size_t windows, WindowMasks* into) {
  return WithWays(instructions, [&](const VectorWays& ways) { ways.ClassifyWindows(bytes, windows, into); });
}

WindowMasks ClassifyShortWindow(const char* bytes, size_t length) {
  // In a window of blanks, which no mask holds.
  char window[kMaskWindow];
  std::memset(window, ' ', kMaskWindow);
  std::memcpy(window, bytes, std::min(length, kMaskWindow));
  WindowMasks found;
  ClassifyWindows(window, 1, &found);
  return found;
}

}  // namespace orvatrix
