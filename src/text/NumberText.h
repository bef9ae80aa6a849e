// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the system writes and reads them inside texts.
//
// The system holds sizes, limits and counters as single-precision values. A number
// written into a text has one leading blank when it is not negative ("-" otherwise),
// at most seven significant digits, no point for whole numbers, no trailing zeros
// and no "0" before the point of a value below one (one half is " .5"). Values of
// ten million and more, which seven digits cannot hold, take the exponent form
// " 1.234568E+07".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvatrix {

// The value as a single-precision number: out-of-range values are held at the
// largest single value of their sign, and NaN becomes 0, so every later
// conversion is defined.
float ToSingle(double value);

// " 12", "-3", " .5", " 12.345", " 1.234568E+07".
std::string NumberText(double value);

// Appends NumberText(value) to `text`, for a whole number without a string of
// its own.
void AppendNumberText(std::string& text, double value);

// NumberText without its leading blank ("12", ".5", "-3").
std::string BareNumberText(double value);

// Reads the number at the start of a text: blanks anywhere are ignored, then an
// optional sign, digits, a point and an exponent (E or D); reading stops at the
// first character that cannot continue the number. "&H" introduces hexadecimal
// digits. A text without a number gives 0.
double NumberValue(std::string_view text);

// The nearest whole number, an exact half going to the even neighbour; NaN gives
// 0 and values beyond the 64-bit range are held at its ends.
int64_t RoundHalfEven(double value);

}  // namespace orvatrix
