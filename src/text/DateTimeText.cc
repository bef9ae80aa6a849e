// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/DateTimeText.h"

#include <cstdio>

namespace orvatrix {

std::string DateText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.Month, time.Day, time.Year);
  return text;
}

std::string TimeText(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.Hour, time.Minute, time.Second);
  return text;
}

std::string OnDateAtTimeText(const LocalTime& time) { return " on " + DateText(time) + " at " + TimeText(time); }

}  // namespace orvatrix
