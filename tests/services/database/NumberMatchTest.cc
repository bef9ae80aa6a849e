// SPDX-License-Identifier: GPL-3.0-or-later
// The number match of marker lines, whole and fed in pieces of every size.
#include "services/database/NumberMatch.h"

#include <gtest/gtest.h>

namespace orvatrix {
namespace {

bool Matches(const std::string& line, const std::string& number, size_t pieceSize) {
  NumberMatch match = StartNumberMatch(number);
  for (size_t at = 0; at < line.size(); at += pieceSize) FeedNumberMatch(match, std::string_view(line).substr(at, pieceSize));
  EndNumberMatch(match);
  return match.Found;
}

TEST(NumberMatch, AWordThatEndsWithTheNumber) {
  const struct {
    const char* line;
    const char* number;
    bool matches;
    const char* what;
  } cases[] = {
      {"Subject: 14 Radios", "14", true, "a word of its own"},
      {"Subject: 314 Kits", "14", true, "a longer word that ends with it"},
      {"Subject:14", "14", true, "glued to the colon, at the end of the line"},
      {"Subject: Radios 14", "14", true, "the last word"},
      {"Subject: 141 Radios", "14", false, "a word that only begins with it"},
      {"Subject: 14Radios", "14", false, "followed by letters"},
      {"Subject: 1 4", "14", false, "split by a blank"},
      {"Subject: 4", "14", false, "shorter than the number"},
      {"Subject: 7 a 7 b 77", "77", true, "a later word"},
      {"Subject: 12345678901234567890", "34567890", true, "a long number at the end"},
  };
  for (const auto& c : cases) {
    const std::string line = c.line;
    for (size_t pieceSize = 1; pieceSize <= line.size(); ++pieceSize) {
      EXPECT_EQ(Matches(line, c.number, pieceSize), c.matches) << c.what << ", pieces of " << pieceSize;
    }
  }
}

TEST(NumberMatch, StartsAfreshForTheNextLine) {
  NumberMatch match = StartNumberMatch("14");
  FeedNumberMatch(match, "Subject: 14");
  EndNumberMatch(match);
  EXPECT_TRUE(match.Found);
  RestartNumberMatch(match);
  FeedNumberMatch(match, "Subject: 9 Antennas");
  EndNumberMatch(match);
  EXPECT_FALSE(match.Found) << "a match of one marker line does not carry over to the next";
}

}  // namespace
}  // namespace orvatrix
