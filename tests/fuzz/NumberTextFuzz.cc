// SPDX-License-Identifier: GPL-3.0-or-later
// Number reading and number text. Any text reads as a number without fault; a
// text in plain decimal form reads as the C library reads it; and a number
// written as number text has that text's form and reads back as the same value,
// to the seven significant digits the text keeps.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "text/NumberText.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

namespace {

// Whether the text is a sign, digits, an optional point with digits and an
// optional exponent with digits, and nothing else: the form both readers agree
// on exactly.
bool IsPlainDecimal(const std::string& text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The form of a number text: a blank or "-", then digits with at most one point
// and no trailing zeros after it, no "0" before the point of a value below one,
// at most seven significant digits, then an optional exponent E+nn or E-nn.
template <typename Explain>
void CheckNumberTextForm(const std::string& text, const Explain& shown) {
  Check(text.size() >= 2 && (text[0] == ' ' || text[0] == '-'), "a number text lacks its sign place", shown);
  const size_t exponent = text.find('E');
  const std::string mantissa = text.substr(1, exponent == std::string::npos ? std::string::npos : exponent - 1);
  Check(!mantissa.empty() && mantissa.find_first_not_of("0123456789.") == std::string::npos &&
            mantissa.find('.') == mantissa.rfind('.'),
        "a number text's digits are malformed", shown);
  if (mantissa.find('.') != std::string::npos) {
    Check(mantissa.back() != '0' && mantissa.back() != '.', "a number text keeps trailing zeros", shown);
    Check(!mantissa.starts_with("0."), "a number text keeps the 0 before its point", shown);
  }
  size_t significant = 0;
  bool leading = true;
  for (const char c : mantissa) {
    if (c == '.') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++significant;
  }
  // Whole numbers below ten million are written in full: their trailing zeros
  // are digits of the number, not of the precision.
  const std::string whole = mantissa.substr(0, mantissa.find('.'));
  Check(significant <= 7 || (mantissa.find('.') == std::string::npos && whole.size() <= 7),
        "a number text has more than seven significant digits", shown);
  if (exponent != std::string::npos) {
    const std::string tail = text.substr(exponent);
    Check(tail.size() >= 4 && (tail[1] == '+' || tail[1] == '-') &&
              tail.find_first_not_of("0123456789", 2) == std::string::npos,
          "a number text's exponent is malformed", shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(AsText(data, size));
  const double read = NumberValue(input);
  Check(!std::isnan(read), "a text reads as NaN", [&] { return Shown(input); });
  if (IsPlainDecimal(input)) {
    const double reference = std::strtod(input.c_str(), nullptr);
    Check(read == reference, "a plain decimal text reads as another value",
          [&] { return Shown(input) + "\nread " + std::to_string(read) + ", C library " + std::to_string(reference); });
  }

  const float value = ToSingle(read);
  const std::string text = NumberText(value);
  auto shown = [&] { return "input " + Shown(input) + "\nvalue " + std::to_string(value) + "\ntext [" + text + "]"; };
  CheckNumberTextForm(text, shown);
  Check(BareNumberText(value) == (text[0] == ' ' ? text.substr(1) : text), "the bare number text differs", shown);

  const float back = ToSingle(NumberValue(text));
  if (std::fabs(value) >= FLT_MIN) {
    Check(std::fabs(back - value) <= 6e-7 * std::fabs(value), "a number text does not read back as its value",
          [&] { return shown() + "\nread back " + std::to_string(back); });
  } else {
    Check(std::fabs(back - value) <= FLT_MIN, "a tiny number text does not read back near its value", shown);
  }
  const int64_t rounded = RoundHalfEven(read);
  Check(std::fabs(static_cast<double>(rounded) - read) <= 0.5 || std::fabs(read) >= 9.2e18,
        "rounding moved a value by more than a half", [&] { return shown() + "\nrounded " + std::to_string(rounded); });
  return 0;
}
