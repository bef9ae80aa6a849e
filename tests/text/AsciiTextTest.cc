// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/AsciiText.h"

#include <gtest/gtest.h>

#include "text/DateTimeText.h"

namespace orvatrix {
namespace {

TEST(AsciiText, CaseChangesTouchAsciiLettersOnly) {
  EXPECT_EQ(ToUpperAscii("abc xyz \xe4\x01"), "ABC XYZ \xe4\x01");
  EXPECT_EQ(ToLowerAscii("MARY ANN \xC4"), "mary ann \xC4");
}

TEST(AsciiText, EndOfMessageLines) {
  EXPECT_TRUE(IsEndOfMessageLine("/EX"));
  EXPECT_TRUE(IsEndOfMessageLine("   /ex and more"));
  EXPECT_FALSE(IsEndOfMessageLine("\t/EX"));
  EXPECT_FALSE(IsEndOfMessageLine("/E"));
}

TEST(AsciiText, SortsAfterIsBytewiseWithPrefixesFirst) {
  EXPECT_TRUE(SortsAfter("A", "  "));
  EXPECT_FALSE(SortsAfter(" ", "  "));
  EXPECT_FALSE(SortsAfter("  ", "  "));
  EXPECT_TRUE(SortsAfter("   ", "  "));
  EXPECT_TRUE(SortsAfter("\xE9", "z"));
  EXPECT_FALSE(SortsAfter("", " "));
}

TEST(DateTimeText, WritesMonthDayYearAndTwentyFourHours) {
  const LocalTime time{1994, 12, 31, 23, 59, 5};
  EXPECT_EQ(DateText(time), "12-31-1994");
  EXPECT_EQ(TimeText(time), "23:59:05");
  EXPECT_EQ(DateText(LocalTime{2027, 1, 2, 3, 4, 5}), "01-02-2027");
}

}  // namespace
}  // namespace orvatrix
