// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ByteMasks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "text/UncarriedBytes.h"

namespace orvatrix {
namespace {

TEST(ByteMasks, EveryWayOfClassifyingGivesThePlainMasks) {
  // Line feeds, carriage returns, slashes and control bytes dense and sparse,
  // beside bytes with the high bit set that a signed compare could mistake.
  uint32_t seed = 7;
  std::string bytes;
  for (size_t k = 0; k < 64 * 300; ++k) {
    seed = seed * 1103515245u + 12345u;
    const char kinds[] = {'\n', '\r', '/', 'a', '\x8a', '\x8d', '\xaf', '\0', '\x7f', '\t', '\f', '\x1f', '\x0b', '\x9a'};
    bytes += (k / 640) % 2 ? kinds[(seed >> 16) % 14] : ((seed >> 16) % 50 ? 'x' : kinds[(seed >> 8) % 3]);
  }
  const size_t windows = bytes.size() / kMaskWindow;
  std::vector<WindowMasks> plain(windows);
  ASSERT_TRUE(ClassifyWindowsWith(VectorInstructions::Plain, bytes.data(), windows, plain.data()));
  for (size_t k = 0; k < windows; ++k) {
    const std::string_view window(bytes.data() + k * kMaskWindow, kMaskWindow);
    for (size_t at = 0; at < kMaskWindow; ++at) {
      ASSERT_EQ((plain[k].LineFeeds >> at) & 1, window[at] == '\n' ? 1u : 0u) << "window " << k << " byte " << at;
      ASSERT_EQ((plain[k].CarriageReturns >> at) & 1, window[at] == '\r' ? 1u : 0u);
      ASSERT_EQ((plain[k].Slashes >> at) & 1, window[at] == '/' ? 1u : 0u);
      ASSERT_EQ((plain[k].Uncarried >> at) & 1, IsUncarriedByte(static_cast<unsigned char>(window[at])) ? 1u : 0u);
    }
    ASSERT_EQ(plain[k].LineFeedCount, static_cast<uint32_t>(std::count(window.begin(), window.end(), '\n')));
  }
  const struct {
    VectorInstructions instructions;
    const char* name;
  } ways[] = {{VectorInstructions::Sse2, "SSE2"},
              {VectorInstructions::Sse42, "SSE4.2"},
              {VectorInstructions::Avx2, "AVX2"},
              {VectorInstructions::Avx512, "AVX-512"},
              {VectorInstructions::Neon, "Neon"}};
  for (const auto& way : ways) {
    std::vector<WindowMasks> masks(windows);
    if (!ClassifyWindowsWith(way.instructions, bytes.data(), windows, masks.data())) continue;
    for (size_t k = 0; k < windows; ++k) {
      EXPECT_EQ(masks[k].LineFeeds, plain[k].LineFeeds) << way.name << ", window " << k;
      EXPECT_EQ(masks[k].CarriageReturns, plain[k].CarriageReturns) << way.name << ", window " << k;
      EXPECT_EQ(masks[k].Slashes, plain[k].Slashes) << way.name << ", window " << k;
      EXPECT_EQ(masks[k].Uncarried, plain[k].Uncarried) << way.name << ", window " << k;
      EXPECT_EQ(masks[k].LineFeedCount, plain[k].LineFeedCount) << way.name << ", window " << k;
    }
  }
  std::vector<WindowMasks> best(windows);
  ClassifyWindows(bytes.data(), windows, best.data());
  for (size_t k = 0; k < windows; ++k) EXPECT_EQ(best[k].LineFeeds, plain[k].LineFeeds) << "window " << k;
}

TEST(ByteMasks, AShortWindowHoldsOnlyItsOwnBytes) {
  // Windows of every length cut from bytes of every kind, the bytes past the
  // cut as dense as those before it: only the bytes before it are classified.
  const std::string bytes = std::string(32, '\n') + std::string("\r/\0\x7f\t\x1f\x0b", 7) + std::string(24, '\r') + "/\n\r\x01";
  for (size_t length = 0; length <= kMaskWindow; ++length) {
    const WindowMasks found = ClassifyShortWindow(bytes.data() + (kMaskWindow - length), length);
    WindowMasks expected;
    for (size_t at = 0; at < length; ++at) {
      const char byte = bytes[kMaskWindow - length + at];
      expected.LineFeeds |= static_cast<uint64_t>(byte == '\n') << at;
      expected.CarriageReturns |= static_cast<uint64_t>(byte == '\r') << at;
      expected.Slashes |= static_cast<uint64_t>(byte == '/') << at;
      expected.Uncarried |= static_cast<uint64_t>(IsUncarriedByte(static_cast<unsigned char>(byte))) << at;
      expected.LineFeedCount += byte == '\n';
    }
    EXPECT_EQ(found.LineFeeds, expected.LineFeeds) << "a window of " << length << " bytes";
    EXPECT_EQ(found.CarriageReturns, expected.CarriageReturns) << "a window of " << length << " bytes";
    EXPECT_EQ(found.Slashes, expected.Slashes) << "a window of " << length << " bytes";
    EXPECT_EQ(found.Uncarried, expected.Uncarried) << "a window of " << length << " bytes";
    EXPECT_EQ(found.LineFeedCount, expected.LineFeedCount) << "a window of " << length << " bytes";
  }
}

}  // namespace
}  // namespace orvatrix
