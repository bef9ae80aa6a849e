#include "reply/ReplyWriter.h"

#include <gtest/gtest.h>

#include "services/files/FileReplyCounter.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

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
