// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a marker line matches a request number: the line with one blank
// appended contains the number immediately followed by a blank. So the number
// matches any blank-separated word that ends with it, the end of the line
// counting as a blank: "Subject: 314 Radios" matches 14, and digits glued to
// the colon ("Subject:14") match too.
//
// The line may arrive in pieces of any size; only the last few bytes before each
// piece are kept, never the line.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

struct NumberMatch {
  std::string Needle;  // the number and one blank
  std::string Tail;    // the last bytes seen, one fewer than the needle holds
  bool Found = false;
};

// A match for `number` (not empty) at the start of a line.
NumberMatch StartNumberMatch(std::string_view number);

// Whether a line that is at hand whole matches; the same answer as feeding it.
bool MatchesWholeLine(const NumberMatch& match, std::string_view line);

// Makes the match ready for the next line.
void RestartNumberMatch(NumberMatch& match);

// Feeds the next piece of the line.
void FeedNumberMatch(NumberMatch& match, std::string_view piece);

// Feeds the end of the line, which counts as a blank; then Found tells.
void EndNumberMatch(NumberMatch& match);

}  // namespace orvatrix
