// ClassifyWindows (ByteMasks.h) at the width of the build: see VectorWays.h.
#pragma once

#include "text/ByteMasks.h"
#include "text/ByteVectors.h"

namespace orvatrix {
namespace {

void ClassifyWindowsWay(const char* bytes, size_t windows, WindowMasks* into) {
  static_assert(kMaskWindow == kBlockBytes);
  for (size_t k = 0; k < windows; ++k, bytes += kMaskWindow) {
    const Block block = Load<Block>(bytes);
    WindowMasks& found = into[k];
    found.LineFeeds = Bits(block == Splat<Block>('\n'));
    found.CarriageReturns = Bits(block == Splat<Block>('\r'));
    found.Slashes = Bits(block == Splat<Block>('/'));
    found.Uncarried = Bits(Uncarried(block));
    found.LineFeedCount = static_cast<uint32_t>(BitCount(found.LineFeeds));
  }
}

}  // namespace
}  // namespace orvatrix
