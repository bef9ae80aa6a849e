#include "text/ByteMasks.h"

#include "text/ByteVectors.h"
#include "text/UncarriedBytes.h"
#include "text/VectorWays.h"

namespace orvatrix {

void ClassifyWindows(const char* bytes, size_t windows, WindowMasks* into) {
  BestWays().ClassifyWindows(bytes, windows, into);
}

bool ClassifyWindowsWith(VectorInstructions instructions, const char* bytes, size_t windows, WindowMasks* into) {
  return WithWays(instructions, [&](const VectorWays& ways) { ways.ClassifyWindows(bytes, windows, into); });
}

WindowMasks ClassifyShortWindow(const char* bytes, size_t length) {
  WindowMasks found;
  for (size_t k = 0; k < length && k < kMaskWindow; ++k) {
    found.LineFeeds |= static_cast<uint64_t>(bytes[k] == '\n') << k;
    found.CarriageReturns |= static_cast<uint64_t>(bytes[k] == '\r') << k;
    found.Slashes |= static_cast<uint64_t>(bytes[k] == '/') << k;
    found.Uncarried |= static_cast<uint64_t>(IsUncarriedByte(static_cast<unsigned char>(bytes[k]))) << k;
  }
  found.LineFeedCount = static_cast<uint32_t>(BitCount(found.LineFeeds));
  return found;
}

}  // namespace orvatrix
