// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/TextCarriage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/BlockReader.h"
#include "services/files/FileLineSender.h"
#include "support/CarriageRule.h"

namespace orvatrix::filetests {
namespace {

using testing::CannotCarryAsText;

std::string Repeat(char c, size_t count) { return std::string(count, c); }

struct Case {
  const char* What;
  std::string Bytes;
  bool CannotCarry;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"an empty file", "", false},
      {"plain lines with CR LF", "one\r\ntwo\r\n", false},
      {"LF line ends, no end on the last line", "one\ntwo", false},
      {"TAB and FF", "a\tb\r\n\fpage two\r\n", false},
      {"8-bit text", "Gr\xFC\xDF" "e, \xE9t\xE9 \xB0\xB1\r\n", false},
      {"a lone CR inside a line", "abc\rdef\r\n", false},
      {"a Ctrl-Z as the very last byte", "text\r\n\x1A", false},
      {"only a Ctrl-Z", "\x1A", false},
      {"a NUL", std::string("abc\0def\r\n", 9), true},
      {"a NUL at the start", std::string("\0abc", 4), true},
      {"a NUL as the last byte", std::string("abc\0", 4), true},
      {"BEL", "ring \a\r\n", true},
      {"ESC", "\x1B[2J\r\n", true},
      {"DEL", "abc\x7F\r\n", true},
      {"a control byte just below the blank", "a\x1F" "b", true},
      {"a Ctrl-Z before the end", "text\x1Amore", true},
      {"a Ctrl-Z and a line end after it", "text\x1A\r\n", true},
      {"two Ctrl-Z at the end", "text\x1A\x1A", true},
      {"a line of 8,000 bytes", Repeat('x', 8000) + "\r\n", false},
      {"a line of 8,000 bytes without its end", Repeat('x', 8000), false},
      {"a line of 8,000 bytes, LF only", Repeat('x', 8000) + "\n", false},
      {"a line of 8,001 bytes", Repeat('x', 8001) + "\r\n", true},
      {"a line of 8,001 bytes without its end", Repeat('x', 8001), true},
      {"8,000 bytes and a lone CR at the end of the file", Repeat('x', 8000) + "\r", true},
      {"8,000 bytes, CR CR LF", Repeat('x', 8000) + "\r\r\n", true},
      {"a line of 8,000 bytes and a Ctrl-Z at the end", Repeat('x', 8000) + "\x1A", false},
      {"a long line after short ones", "short\r\n" + Repeat('y', 9000) + "\r\nshort\r\n", true},
      {"8,000 bytes whose CR ends a 16-byte chunk", "after 15 bytes\n" + Repeat('x', 8000) + "\r\nend", false},
      {"8,001 bytes whose CR begins a 16-byte chunk", "after 15 bytes\n" + Repeat('x', 8001) + "\r\nend", true},
      {"8,001 bytes whose LF begins a 16-byte chunk", Repeat('x', 8001) + "\r\n", true},
      {"a NUL after many plain chunks", Repeat('p', 4096) + std::string(1, '\0'), true},
      {"many lines of 8,000", Repeat('z', 8000) + "\r\n" + Repeat('z', 8000) + "\r\n", false},
      // The LF begins a 64-byte window, the CR before it ends the one before.
      {"8,000 bytes whose CR ends a 64-byte window", Repeat('a', 62) + "\n" + Repeat('x', 8000) + "\r\nend", false},
      {"8,001 bytes whose LF begins a 64-byte window", Repeat('a', 61) + "\n" + Repeat('x', 8001) + "\r\nend", true},
      {"TAB, FF and CR LF in every window", Repeat('\t', 1) + [] {
         std::string lines;
         for (int k = 0; k < 300; ++k) lines += "a\tb\fc\r\n";
         return lines;
       }(), false},
      {"a Ctrl-Z inside a window of plain windows", Repeat('p', 200) + "\x1A" + Repeat('p', 200), true},
  };
  return cases;
}

TEST(TextCarriage, TheRuleOverAWholeFileTellsWhatAMessageCannotCarry) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(CannotCarryAsText(c.Bytes), c.CannotCarry);
  }
}

// The sender looks at the text it sends, whatever the block: windows cut
// anywhere, lines longer than the block, and the whole-stretch look of lines
// that go as they stand, at each vector width the processor has.
TEST(TextCarriage, TheSenderFindsTheSameVerdictInOnePass) {
  for (const size_t block : {kShortestSendBlock, size_t{4096}, kSendBlockSize}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.What) + ", block " + std::to_string(block));
      Scratch scratch;
      RunState& state = StateSendingToOut(scratch, c.Bytes);
      FileReplyCounter counter{1, 0, 27, 1000};
      BlockReader file;
      file.OpenOrdinary(scratch.TheDoor(), "IN.TXT");
      FileCarriageCheck carriage(file.LengthAtOpen());
      SendFileLines(state.Current, state.Writer, file, counter, "D1 IN.TXT", std::string_view::npos, block, &carriage);
      state.Writer.Destination.Close();
      EXPECT_EQ(carriage.CannotCarryAsText(), c.CannotCarry);
    }
  }
}

}  // namespace
}  // namespace orvatrix::filetests
