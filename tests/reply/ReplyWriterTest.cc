#include "reply/ReplyWriter.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(ReplyWriter, EstimatesPartsRoundingHalvesToEven) {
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

TEST(ReplyWriter, CountingRuleCutsWhereTheRunningSizePassesThePartSize) {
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

TEST(ReplyWriter, WritesContinuationBlocksAndTheEnd) {
  Scratch scratch;
  scratch.WriteSetup({});
  RunState& state = scratch.State();
  state.Request.ReplyHeader = "SP A@B.NA < REQFIL";
  state.Request.Hold = 1;
  state.Request.PartSize = 2000;
  EXPECT_EQ(ReplyDestinationName(state, true), "2000.OUT");
  EXPECT_EQ(ReplyDestinationName(state, false), "REQFIL.OUT");
  OpenReplyDestination(state, true);
  BeginReply(state, "Accepted > D1 README.TXT");
  WriteBodyLine(state, "/ex is not the end");
  WriteContinuationBlock(state, kFileRequestContinuation, 2, "D1 LONGNAME.ZIB", 16);
  WriteReplyLine(state, "line");
  CopyTrailerLines(state, "REQ1.TRL");
  EndReply(state, false);
  EXPECT_EQ(scratch.Read("2000.OUT"),
            Crlf({"SP A@B.NA < REQFIL", "Accepted > D1 README.TXT", " /ex is not the end", "", "Continued in Split # 2",
                  "/EX", "SP A@B.NA < REQFIL", "Split # 2 > D1 L", "Continued from Split # 1", "", "line", kBanner, "",
                  "/EX"}));
  EXPECT_EQ(scratch.Read("REQ1.TRL"), "") << "a missing trailer file is created empty";
  EXPECT_EQ(HoldFileName(0.5f), ".5.OUT");
}

}  // namespace
}  // namespace orvatrix
