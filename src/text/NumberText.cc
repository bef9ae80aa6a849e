// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvatrix {

float ToSingle(double value) {
  if (std::isnan(value)) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

namespace {

// Removes trailing zeros of a fraction and a point that is left bare.
void DropTrailingZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}

// Whole numbers of up to seven digits, the sizes, counts and part numbers that
// most texts hold, are their digits: written into `digits`, and where they end
// returned; null for any other number.
char* WholeNumberDigits(float single, char (&digits)[16]) {
  if (single == 0.0f || std::fabs(single) >= 1e7f || single != std::trunc(single)) return nullptr;
  return std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(single)).ptr;
}

}  // namespace

std::string BareNumberText(double value) {
  const float single = ToSingle(value);
  if (single == 0.0f) return "0";
  char digits[16];
  if (const char* end = WholeNumberDigits(single, digits)) return std::string(digits, static_cast<size_t>(end - digits));
  // Seven significant digits in exponent form tell the decimal exponent of the
  // value as it will be written, after rounding.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.6e", static_cast<double>(single));
  const char* e = std::strchr(scientific, 'e');
  const int exponent = std::atoi(e + 1);
  std::string text;
  if (exponent >= 7 || exponent < -7) {
    std::string mantissa(scientific, static_cast<size_t>(e - scientific));
    DropTrailingZeros(mantissa);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    text = mantissa + exponentText;
  } else {
    char fixed[64];
    const int decimals = exponent >= 6 ? 0 : 6 - exponent;
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(single));
    text = fixed;
    DropTrailingZeros(text);
    // ".5", not "0.5"; "-.5", not "-0.5".
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  }
  return text;
}

void AppendNumberText(std::string& text, double value) {
  char digits[16];
  const char* end = WholeNumberDigits(ToSingle(value), digits);
  const std::string other = end != nullptr ? std::string() : BareNumberText(value);
  const std::string_view bare =
      end != nullptr ? std::string_view(digits, static_cast<size_t>(end - digits)) : std::string_view(other);
  if (bare[0] != '-') text += ' ';
  text += bare;
}

std::string NumberText(double value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

double NumberValue(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };

  skipBlanks();
  if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
    i += 2;
    double value = 0;
    for (;; ++i) {
      skipBlanks();
      if (i >= text.size()) break;
      const char c = text[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else break;
      value = value * 16 + digit;
    }
    return value;
  }

  // Collect the accepted characters without blanks, then let strtod read them.
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool sawDigit = false;
  bool sawPoint = false;
  for (;; ++i) {
    skipBlanks();
    if (isDigit(i)) {
      number += text[i];
      sawDigit = true;
    } else if (i < text.size() && text[i] == '.' && !sawPoint) {
      number += '.';
      sawPoint = true;
    } else {
      break;
    }
  }
  if (!sawDigit) return 0;
  skipBlanks();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string sign;
    size_t j = i + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) sign = text[j++];
    bool exponentDigits = false;
    int exponent = 0;
    for (;; ++j) {
      while (j < text.size() && text[j] == ' ') ++j;
      if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        // Leading zeros count for nothing; exponents past a few digits only
        // overflow or underflow, so the count is held there.
        exponent = std::min(exponent * 10 + (text[j] - '0'), 99999);
        exponentDigits = true;
      } else {
        break;
      }
    }
    if (exponentDigits) number += "e" + sign + std::to_string(exponent);
  }
  return std::strtod(number.c_str(), nullptr);
}

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9.2e18;
  if (value >= kLimit) return static_cast<int64_t>(kLimit);
  if (value <= -kLimit) return -static_cast<int64_t>(kLimit);
  // Below 2^52 a double has bits for halves; adding and taking away 2^52 (of
  // the value's sign) drops them, rounding half to even as the processor's
  // default rounding does. From 2^52 on every double is whole. This is
  // nearbyint without the maths library, which the program then need not load.
  constexpr double kWholeFrom = 4503599627370496.0;  // 2^52
  if (value >= kWholeFrom || value <= -kWholeFrom) return static_cast<int64_t>(value);
  const double shift = value < 0 ? -kWholeFrom : kWholeFrom;
  volatile double shifted = value + shift;
  return static_cast<int64_t>(shifted - shift);
}

}  // namespace orvatrix
