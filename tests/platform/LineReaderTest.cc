// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LineReader.h"

#include <gtest/gtest.h>

#include "platform/RunError.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

std::vector<std::string> AllLines(const std::string& contents) {
  Scratch scratch;
  scratch.Write("F.TXT", contents);
  LineReader reader(scratch.TheDoor(), "F.TXT");
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

TEST(LineReader, SplitsLinesByTheHostRules) {
  struct Case {
    std::string contents;
    std::vector<std::string> lines;
    const char* what;
  };
  const Case cases[] = {
      {"", {}, "empty file"},
      {"a\r\nb\r\n", {"a", "b"}, "CR LF"},
      {"a\nb\n", {"a", "b"}, "LF only"},
      {"a\r\nb", {"a", "b"}, "last line without line end"},
      {"a\rb\r\n", {"a\rb"}, "a lone CR belongs to the line"},
      {"a\r\r\n", {"a\r"}, "only the CR right before the LF goes"},
      {"\r\n\r\n", {"", ""}, "empty lines"},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}, "NUL is part of the line"},
      {"a\r\nb\x1A" "c\r\n", {"a", "b"}, "Ctrl-Z ends the text"},
      {"a\r\n\x1A", {"a"}, "Ctrl-Z after the last line"},
      {"a\r", {"a\r"}, "CR at the end of the file stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(c.contents), c.lines) << c.what;
}

TEST(LineReader, ReadsLinesLongerThanItsBuffer) {
  const std::string longLine(LineReader::kBlockSize * 2 + 17, 'x');
  const auto lines = AllLines(longLine + "\r\nshort\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[1], "short");
  // A CR LF split across two buffer fills still loses its CR.
  const std::string split(LineReader::kBlockSize - 1, 'y');
  EXPECT_EQ(AllLines(split + "\r\nz"), (std::vector<std::string>{split, "z"}));
}

TEST(LineReader, KeepsOnlyTheStartOfAPassedOverLine) {
  Scratch scratch;
  const std::string blanks(LineReader::kBlockSize + 5, ' ');
  scratch.Write("F.TXT", "  /ex and more\r\n" + blanks + "/EX\r\nab\r\n\r\n" + std::string(1000, 'q') + "\r\n");
  LineReader reader(scratch.TheDoor(), "F.TXT");
  std::string start;
  reader.ReadLineStart(start, 3);
  EXPECT_EQ(start, "/ex");
  reader.ReadLineStart(start, 3);
  EXPECT_EQ(start, "/EX") << "leading blanks beyond the buffer are passed over";
  reader.ReadLineStart(start, 3);
  EXPECT_EQ(start, "ab") << "the CR of a short line is dropped";
  reader.ReadLineStart(start, 3);
  EXPECT_EQ(start, "");
  reader.ReadLineStart(start, 3);
  EXPECT_EQ(start, "qqq");
  EXPECT_TRUE(reader.AtEnd());
  try {
    reader.ReadLine(start);
    FAIL() << "reading at the end must fail";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Number(), kInputPastEndOfFile);
  }
}

}  // namespace
}  // namespace orvatrix
