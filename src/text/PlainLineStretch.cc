// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/PlainLineStretch.h"

#include "text/VectorWays.h"

namespace orvatrix {

PlainLineStretch ScanPlainLines(const char* text, size_t length, size_t longestLine) {
  return BestWays().ScanPlainLines(text, length, longestLine);
}

bool ScanPlainLinesWith(VectorInstructions instructions, const char* text, size_t length, size_t longestLine,
                        PlainLineStretch& stretch) {
  return WithWays(instructions,
                  [&](const VectorWays& ways) { stretch = ways.ScanPlainLines(text, length, longestLine); });
}

}  // namespace orvatrix
