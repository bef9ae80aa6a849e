// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time texts of replies and logs: mm-dd-yyyy and hh:mm:ss (24-hour).
#pragma once

#include <string>

namespace orvatrix {

struct LocalTime {
  int Year = 1980;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

std::string DateText(const LocalTime& time);
std::string TimeText(const LocalTime& time);
// " on MM-DD-YYYY at HH:MM:SS", as the replies date what they list.
std::string OnDateAtTimeText(const LocalTime& time);

}  // namespace orvatrix
