// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace orvatrix {
namespace {

TEST(NumberText, WritesNumbersAsTheSystemDoes) {
  struct Case {
    double value;
    const char* text;
    const char* what;
  };
  const Case cases[] = {
      {0, " 0", "zero"},
      {2, " 2", "whole number"},
      {-3, "-3", "negative number has no blank"},
      {0.5, " .5", "one half has no leading zero"},
      {-0.25, "-.25", "negative fraction"},
      {12.345, " 12.345", "size in thousands"},
      {0.6, " .6", "600 bytes in thousands"},
      {20000, " 20000", "size limit"},
      {9999999, " 9999999", "seven digits"},
      {1234567.8, " 1234568", "seven significant digits rounded"},
      {10000000, " 1E+07", "ten million takes the exponent"},
      {12345678, " 1.234568E+07", "eight digits"},
      {1.0 / 3.0, " .3333333", "seven significant digits of a fraction"},
      {FLT_MAX, " 3.402823E+38", "largest single"},
      {1e300, " 3.402823E+38", "held at the largest single"},
      {NAN, " 0", "not a number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.what;
    std::string appended = "before";
    AppendNumberText(appended, c.value);
    EXPECT_EQ(appended, std::string("before") + c.text) << c.what << ", appended";
  }
  EXPECT_EQ(BareNumberText(2000), "2000");
  EXPECT_EQ(BareNumberText(0.5), ".5");
}

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    double value;
    const char* what;
  };
  const Case cases[] = {
      {"", 0, "empty"},
      {"abc", 0, "no number"},
      {"  42", 42, "leading blanks"},
      {"4 2", 42, "blanks inside are ignored"},
      {"20000 bytes", 20000, "stops at a letter"},
      {"-7", -7, "sign"},
      {"+7", 7, "plus sign"},
      {"3.25x", 3.25, "point"},
      {".5", 0.5, "point first"},
      {"1.2.3", 1.2, "second point stops"},
      {"1E3", 1000, "exponent"},
      {"2e-2", 0.02, "negative exponent"},
      {"1D2", 100, "D exponent"},
      {"5E", 5, "exponent without digits"},
      {"1E00000005", 100000, "exponent with leading zeros"},
      {"1E-0000002", 0.01, "negative exponent with leading zeros"},
      {"&H99", 153, "hexadecimal"},
      {"&hff", 255, "hexadecimal lower case"},
      {"&H", 0, "hexadecimal without digits"},
      {"&HZ", 0, "hexadecimal with a bad digit"},
      {"  &H1F", 31, "hexadecimal after blanks"},
      {"*2", 0, "star is no number"},
      {"-", 0, "sign alone"},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumberValue(c.text), c.value) << c.what;
  EXPECT_TRUE(std::isinf(NumberValue("1E999")));
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(152.6), 153);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_EQ(RoundHalfEven(NAN), 0);
  EXPECT_GT(RoundHalfEven(1e300), 0);
  EXPECT_LT(RoundHalfEven(-1e300), 0);
  EXPECT_EQ(ToSingle(NAN), 0.0f);
  EXPECT_EQ(ToSingle(-1e300), -FLT_MAX);
}

// The rounding is built without the maths library; the library's nearbyint is
// the reference, at halves, next to them, and at the edges of the doubles
// that still hold fractions.
TEST(RoundHalfEven, RoundsAsNearbyintDoes) {
  std::vector<double> values = {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 0.5, -1.5, -2.5, -3.5,
                                4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
                                9007199254740993.0, 9.1e18, -9.1e18};
  for (int k = -4000; k <= 4000; ++k) {
    const double half = k + 0.5;
    values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, half * 2), k * 0.1});
  }
  for (double power = 1; power < 1e18; power *= 3) values.insert(values.end(), {power + 0.5, -power - 0.5});
  for (const double v : values) EXPECT_EQ(RoundHalfEven(v), static_cast<int64_t>(std::nearbyint(v))) << v;
}

}  // namespace
}  // namespace orvatrix
