// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/PlainLineStretch.h"

#include <gtest/gtest.h>

#include <string>

namespace orvatrix {
namespace {

// The stretch is looked at from the byte after the leading line feed.
PlainLineStretch Scan(const std::string& text, size_t longestLine = 8000,
                      VectorInstructions way = VectorInstructions::Plain) {
  const std::string bytes = "\n" + text;
  PlainLineStretch stretch;
  EXPECT_TRUE(ScanPlainLinesWith(way, bytes.data() + 1, text.size(), longestLine, stretch));
  return stretch;
}

std::string Lines(size_t count, size_t width) {
  std::string text;
  for (size_t k = 0; k < count; ++k) text += std::string(width, 'a') + "\r\n";
  return text;
}

TEST(PlainLineStretch, TakesTheLinesThatGoAsTheyStandUpToTheFirstThatDoesNot) {
  const std::string window62 = std::string(62, 'w') + "\r\n";  // one line, one window
  const struct {
    const char* What;
    std::string Text;
    size_t LinesEnd;
    uint32_t Lines;
    bool Broken;
  } cases[] = {
      {"whole windows of plain lines", Lines(64, 30), 64 * 32, 64, false},
      {"the part of a window after the last line feed", window62 + std::string(100, 'x'), 64, 1, false},
      {"less than a window", "ab\r\n", 0, 0, false},
      {"a line feed without its CR", window62 + window62 + "abc\ndef" + std::string(57, 'x'), 128, 2, true},
      {"a slash that begins a line", window62 + "/ex" + std::string(59, 'x') + "\r\n", 64, 1, true},
      {"a slash that begins the stretch", "/" + std::string(61, 'x') + "\r\n", 0, 0, true},
      {"a slash inside the first piece of a line", window62 + "a/b" + std::string(59, 'x') + "\r\n", 128, 2, false},
      {"a slash where a second piece begins",
       window62 + std::string(79, 'x') + "/" + std::string(44, 'x') + "\r\n" + window62, 64, 1, true},
      {"a slash in the first piece, a window after the line began",
       window62 + std::string(70, 'x') + "/" + std::string(53, 'x') + "\r\n" + window62, 190, 2, false},
      {"a line as long as the longest", window62 + std::string(126, 'x') + "\r\n", 192, 2, false},
      {"a line longer than the longest", window62 + std::string(127, 'x') + "\r\n" + window62, 64, 1, true},
      {"a CR that ends a window before its LF", std::string(63, 'x') + "\r\n" + std::string(61, 'y') + "\r\n", 128, 2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const PlainLineStretch stretch = Scan(c.Text, 126);
    EXPECT_EQ(stretch.LinesEnd, c.LinesEnd);
    EXPECT_EQ(stretch.Lines, c.Lines);
    EXPECT_EQ(stretch.Broken, c.Broken);
    EXPECT_FALSE(stretch.HoldsUncarried);
  }
  EXPECT_TRUE(Scan(Lines(10, 30) + std::string(1, '\0') + std::string(63, 'x')).HoldsUncarried);
  EXPECT_TRUE(Scan(Lines(10, 30) + "\x1B\x7F" + std::string(62, 'x')).HoldsUncarried);
  EXPECT_FALSE(Scan("\tTAB and\fFF\r\n" + std::string(51, '\xE9')).HoldsUncarried);
}

// Every vector way looks as the plain way does, over text where every rule
// is broken somewhere and the windows fall anywhere.
TEST(PlainLineStretch, EveryVectorWayTakesWhatThePlainWayTakes) {
  uint32_t seed = 11;
  std::string text;
  while (text.size() < 64 * 400) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = (seed >> 16) % 100;
    const std::string piece = pick < 2    ? "\n"
                              : pick < 4  ? "\r\n/"
                              : pick < 6  ? std::string(1, static_cast<char>((seed >> 8) % 32))
                              : pick < 8  ? "/"
                              : pick < 10 ? std::string(90 + (seed >> 4) % 60, 'l')
                              : pick < 12 ? "\x7F\x9F\xFF"
                                          : std::string((seed >> 4) % 70, 'a') + "\r\n";
    text += piece;
  }
  for (const VectorInstructions way :
       {VectorInstructions::Sse2, VectorInstructions::Sse42, VectorInstructions::Avx2, VectorInstructions::Avx512,
        VectorInstructions::Neon}) {
    if (!ProcessorHas(way)) continue;
    for (size_t from = 0; from < text.size();) {
      const std::string rest = text.substr(from, 64 * 40);
      SCOPED_TRACE("from " + std::to_string(from) + ", way " + std::to_string(static_cast<int>(way)));
      // A longest line shorter than the stretch, and one longer.
      for (const size_t longestLine : {size_t{100}, size_t{8000}}) {
        const PlainLineStretch plain = Scan(rest, longestLine);
        const PlainLineStretch vector = Scan(rest, longestLine, way);
        ASSERT_EQ(vector.LinesEnd, plain.LinesEnd) << "longest " << longestLine;
        ASSERT_EQ(vector.Lines, plain.Lines) << "longest " << longestLine;
        ASSERT_EQ(vector.Broken, plain.Broken) << "longest " << longestLine;
        ASSERT_EQ(vector.HoldsUncarried, plain.HoldsUncarried) << "longest " << longestLine;
      }
      const size_t lineFeed = text.find('\n', from);
      if (lineFeed == std::string::npos) break;
      from = lineFeed + 1;
    }
  }
}

}  // namespace
}  // namespace orvatrix
