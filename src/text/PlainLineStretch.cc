#include "text/PlainLineStretch.h"

#include "text/VectorWays.h"

namespace orvatrix {

PlainLineStretch ScanPlainLines(const char* text, size_t length, size_t longestLine) {
  return BestWays().ScanPlainLines(text, length, longestLine);
}

bool ScanPlainLinesWith(VectorInstructions instructions, const char* text, size_t length, size_t longestLine,
                        PlainLineStretch& stretch) {
  const VectorWays* ways = WaysFor(instructions);
  if (ways == nullptr) return false;
  stretch = ways->ScanPlainLines(text, length, longestLine);
  return true;
}

}  // namespace orvatrix
