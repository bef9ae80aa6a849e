// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply/ReplyWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/files/FileReplyCounter.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

// A set-up server and a request of a held requester whose part size is 2000.
RunState& HeldRequesterOf2000(Scratch& scratch) {
  scratch.WriteSetup({});
  RunState& state = scratch.State();
  state.Current.ReplyHeader = "SP A@B.NA < REQFIL";
  state.Current.Hold = 1;
  state.Current.PartSize = 2000;
  return state;
}

TEST(ReplyWriter, WritesContinuationBlocksAndTheEnd) {
  Scratch scratch;
  RunState& state = HeldRequesterOf2000(scratch);
  EXPECT_EQ(ReplyDestinationName(state.Current, state.Writer, true), "2000.OUT");
  EXPECT_EQ(ReplyDestinationName(state.Current, state.Writer, false), "REQFIL.OUT");
  OpenReplyDestination(state.Current, state.Writer, true);
  BeginReply(state.Current, state.Writer, "Accepted > D1 README.TXT");
  WriteBodyLine(state.Writer, "/ex is not the end");
  WriteContinuationBlock(state.Current, state.Writer, kFileRequestContinuation, 2, "D1 LONGNAME.ZIB", 16);
  WriteReplyLine(state.Writer, "line");
  CopyTrailerLines(state.Writer, "REQ1.TRL");
  EndReply(state.Writer, false);
  EXPECT_EQ(scratch.Read("2000.OUT"),
            Crlf({"SP A@B.NA < REQFIL", "Accepted > D1 README.TXT", " /ex is not the end", "", "Continued in Split # 2",
                  "/EX", "SP A@B.NA < REQFIL", "Split # 2 > D1 L", "Continued from Split # 1", "", "line", kBanner, "",
                  "/EX"}));
  EXPECT_EQ(scratch.Read("REQ1.TRL"), "") << "a missing trailer file is created empty";
  EXPECT_EQ(HoldFileName(0.5f), ".5.OUT");
}

// A reply's continuation blocks, written from the template of their numbers'
// widths, are the blocks assembled each in full: across the widths' changes,
// with the subject cut inside the number, and with guards in the header and
// the subject at piece edges that the number's width moves.
TEST(ReplyWriter, ContinuationBlocksFromTheTemplateAreTheBlocksAssembledInFull) {
  const std::string longHeader = "SP A@B.NA < REQFIL" + std::string(61, '.') + "/EX header piece";
  const struct {
    std::string Header;
    std::string Tail;
    size_t Width;
  } cases[] = {
      {"SP A@B.NA < REQFIL", "D1 README.TXT", std::string::npos},
      {"SP A@B.NA < REQFIL", "D1 LONGNAME.ZIB", 9},  // cut inside the number
      {"SP A@B.NA < REQFIL\r\nSECOND LINE", "D1 X", std::string::npos},
      {longHeader, std::string(66, 'y') + "/AB then more", std::string::npos},
      {longHeader, std::string(64, 'y') + "/ex then more", 80},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    RunState& state = HeldRequesterOf2000(scratch);
    state.Current.ReplyHeader = c.Header;
    state.Writer.Destination.Open(scratch.TheDoor(), "TEMPLATE.OUT");
    ContinuationBlockWriter blocks(state.Current, kFileRequestContinuation, c.Tail, c.Width);
    std::vector<float> parts;
    for (float part = 2; part <= 1200; part += part < 20 ? 1 : part < 120 ? 7 : 97) parts.push_back(part);
    for (const float part : {9.0f, 10.0f, 99.0f, 100.0f, 101.0f, 1000.0f, 1001.0f}) parts.push_back(part);
    for (const float part : parts) blocks.Write(state.Writer, part);
    state.Writer.Destination.Close();
    state.Writer.Destination.Open(scratch.TheDoor(), "FULL.OUT");
    for (const float part : parts)
      WriteContinuationBlock(state.Current, state.Writer, kFileRequestContinuation, part, c.Tail, c.Width);
    state.Writer.Destination.Close();
    EXPECT_EQ(scratch.Read("TEMPLATE.OUT"), scratch.Read("FULL.OUT")) << c.Header << " / " << c.Tail;
  }
}

TEST(ReplyWriter, AbandonsAnUnfinishedReplyAndAppendsAnAssembledOneWhole) {
  Scratch scratch;
  RunState& state = HeldRequesterOf2000(scratch);
  const std::string earlier = Crlf({"SP C@D.NA < REQFIL", "Accepted > D1 A.TXT", "/EX"});
  scratch.Write("2000.OUT", earlier);
  scratch.Write("REQFIL.OUT", earlier);

  OpenReplyDestination(state.Current, state.Writer, true);
  BeginReply(state.Current, state.Writer, "Accepted > D1 README.TXT");
  WriteReplyLine(state.Writer, std::string(300000, 'x'));  // past the write buffer: on disk
  AbandonReply(state.Writer);
  EXPECT_EQ(scratch.Read("2000.OUT"), earlier) << "the unfinished reply is gone, the one before stays";

  const std::string assembled = Crlf({"", "", "SP A@B.NA < REQFIL", "Accepted > 14", kBanner, "/EX"});
  WriteAssembledReply(state.Writer, assembled);
  EXPECT_EQ(scratch.Read("REQFIL.OUT"), earlier + assembled) << "an assembled reply never goes to the hold file";
  EXPECT_EQ(scratch.Read("2000.OUT"), earlier);
}

}  // namespace
}  // namespace orvatrix
