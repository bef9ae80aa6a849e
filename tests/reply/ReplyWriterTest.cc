#include "reply/ReplyWriter.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(ReplyWriter, TakesTaglinesInTurnAndRewritesOnlyTheCounter) {
  struct Case {
    std::string rotate;  // "" for no file
    std::optional<std::string> tagline;
    std::string afterwards;
    const char* what;
  };
  const std::string three = "one\r\ntwo\r\nthree\r\n";
  const Case cases[] = {
      {" 3  \r\n" + three, "two", " 4  \r\n" + three, "counter 3 takes line 3"},
      {" 4  \r\n" + three, "three", " 2  \r\n" + three, "the last line starts the round again"},
      {" 9  \r\n" + three, "three", " 2  \r\n" + three, "a counter past the end takes the last line"},
      {" 1  \r\n" + three, "one", " 2  \r\n" + three, "counter 1 takes line 2"},
      {"x   \r\n" + three, "one", " 3  \r\n" + three, "no number counts as 2"},
      {"x   \r\none\r\n", "one", " 2  \r\none\r\n", "a single tagline"},
      {"1\r\n" + three, "one", "1\r\n" + three, "a counter line too short never changes"},
      {" 2  \r\n\r\ntwo\r\n", "", " 3  \r\n\r\ntwo\r\n", "an empty line 2 gives an empty tagline"},
      {" 3  \r\none\r\n\r\nthree\r\n", "one", " 4  \r\none\r\n\r\nthree\r\n", "an empty line keeps the one before"},
      {" 3  \r\n", std::nullopt, " 3  \r\n", "no tagline line"},
      {"", std::nullopt, "", "no file"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    if (!c.rotate.empty()) scratch.Write("ROTATE.TRL", c.rotate);
    RunState& state = scratch.State();
    EXPECT_EQ(TakeTagline(state), c.tagline) << c.what;
    if (!c.rotate.empty()) EXPECT_EQ(scratch.Read("ROTATE.TRL"), c.afterwards) << c.what;
    else EXPECT_FALSE(scratch.Exists("ROTATE.TRL")) << c.what;
  }
}

TEST(ReplyWriter, PreparesTheSignatureFromTrailerTextAndTagline) {
  struct Case {
    std::optional<std::string> trailerText;
    std::string rotate;
    std::string signature;
    const char* what;
  };
  const std::string banner = kBanner;
  const Case cases[] = {
      {std::nullopt, "", banner, "missing trailer text is created empty"},
      {"abc", "", banner, "three bytes add nothing"},
      {"abc\n", "", "abc\r\n" + banner, "the last byte is dropped"},
      {"73 de N0BBS\r\n", "", "73 de N0BBS\r\r\n" + banner, "of a final CR LF the CR stays"},
      {"abc\n", " 1  \r\ntag\r\n", "tag\r\nabc\r\n" + banner, "the tagline goes first"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    testing::SetupSpec setup;
    setup.ServerDir = "SRV\\";
    scratch.WriteSetup(setup);
    scratch.MakeDirectory("SRV");
    if (c.trailerText) scratch.Write("SRV/ORVATRIX.TRL", *c.trailerText);
    if (!c.rotate.empty()) scratch.Write("SRV/ROTATE.TRL", c.rotate);
    RunState& state = scratch.State();
    PrepareSignature(state, "ORVATRIX.TRL", true);
    EXPECT_EQ(state.Signature, c.signature) << c.what;
    EXPECT_TRUE(scratch.Exists("SRV/ORVATRIX.TRL")) << c.what;
  }
}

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
