// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileReplyCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvatrix {
namespace {

TEST(FileReplyCounter, EstimatesPartsRoundingHalvesToEven) {
  EXPECT_EQ(EstimatedParts(1000, 500, 1000), 2) << "1.5";
  EXPECT_EQ(EstimatedParts(2000, 500, 1000), 2) << "2.5";
  EXPECT_EQ(EstimatedParts(2100, 500, 1000), 3);
  EXPECT_EQ(EstimatedParts(0, 100, 1000), 0);
}

// The lines before which the counting rule cuts.
std::vector<int> CutsBefore(const std::vector<size_t>& lengths, FileReplyCounter counter, float partSize) {
  std::vector<int> cuts;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (CountLineForCut(counter, lengths[i], partSize)) cuts.push_back(static_cast<int>(i) + 1);
  }
  return cuts;
}

TEST(FileReplyCounter, CountingRuleCutsWhereTheRunningSizePassesThePartSize) {
  const std::vector<size_t> hundreds(25, 100);
  FileReplyCounter plain;
  plain.EstimatedParts = 3;
  // 11 lines of 100 pass 1000: a cut before line 11, which the new part does not count, so lines 12 to
  // 21 make 1000 and line 22 passes it.
  EXPECT_EQ(CutsBefore(hundreds, plain, 1000), (std::vector<int>{11, 22}));

  FileReplyCounter lastPart;
  lastPart.EstimatedParts = 2;
  lastPart.TrailerAllowance = 300;
  // Part 1 as before; in part 2 (expected last) line 18 brings 700 (700 + 300 is not above 1000); line
  // 19 brings 800, and 800 + 300 > 1000 adds half the allowance: 950; line 20: 1050 + 150 > 1000, a cut.
  EXPECT_EQ(CutsBefore(hundreds, lastPart, 1000), (std::vector<int>{11, 20}));

  FileReplyCounter greeted;
  greeted.RunningSize = 60;
  greeted.EstimatedParts = 5;
  // The greeting counts 60: line 10 brings 1060; then lines 11 to 20 make 1000 and line 21 passes it.
  EXPECT_EQ(CutsBefore(hundreds, greeted, 1000), (std::vector<int>{10, 21}));
}

}  // namespace
}  // namespace orvatrix
