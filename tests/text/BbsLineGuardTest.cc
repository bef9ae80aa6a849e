// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/BbsLineGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace orvatrix {
namespace {

TEST(BbsLineGuard, GuardsEveryPieceTheBbsWouldTakeForACommand) {
  const std::string x79(79, 'x');
  struct Case {
    std::string line;
    std::string written;
    const char* what;
  };
  const Case cases[] = {
      {"plain text", "plain text", "an ordinary line"},
      {"/ex and more", " /ex and more", "/EX in any case at the start"},
      {"/Abort", " /Abort", "/AB at the start"},
      {" /EX", " /EX", "a leading blank already makes it ordinary"},
      {"/E", "/E", "too short for a command"},
      {x79 + "/EX forged", x79 + " /EX forged", "a command at the start of the second piece"},
      {"/EX" + std::string(76, 'y') + "/AB", " /EX" + std::string(76, 'y') + "/AB",
       "the blank moves the later pieces, so /AB no longer starts one"},
      {"/EX" + std::string(75, 'y') + "/AB", " /EX" + std::string(75, 'y') + " /AB",
       "pieces are counted on the line as written"},
      {x79 + x79 + "/ab", x79 + x79 + " /ab", "the third piece"},
  };
  for (const Case& c : cases) {
    std::string written;
    AppendGuardedText(written, c.line);
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(WrittenBodyLength(c.line), c.written.size()) << c.what;
    EXPECT_EQ(NeedsBodyLineGuard(c.line), c.written != c.line) << c.what;
  }
}

}  // namespace
}  // namespace orvatrix
