// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RequestReader.h"

#include <gtest/gtest.h>

#include "platform/RunError.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

struct Expected {
  std::string Sender;
  std::string ReturnAddress;
  std::string Subject;
  std::string FirstBodyLine;
  std::string Number;
  std::string FirstWord;
  std::vector<std::string> Body = {};
  bool HasEndLine = true;
};

// Reads the first message of `message` with a scratch setup.
Request ReadFirst(Scratch& scratch, const std::string& message, bool* read = nullptr) {
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", message);
  RunState& state = scratch.State();
  state.RequestReader.Open(scratch.TheDoor(), "REQFIL.IN");
  const bool gotOne = ReadNextRequest(state.Context, state.RequestReader, state.Current);
  if (read) *read = gotOne;
  return state.Current;
}

TEST(RequestReader, FillsTheRequestFromOneMessage) {
  struct Case {
    std::vector<std::string> lines;
    Expected expected;
    const char* what;
  };
  const Case cases[] = {
      {{"SP REQFIL < SENDER $ABC_123", "get d1 readme.txt", "", "",
        "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA [Town] #:123", "Thanks", "/EX"},
       {"SENDER", "SENDER@HOMEBBS.#REGION.ST.USA.NA", "GET D1 README.TXT", "Thanks", "1", "GET"},
       "routing line after two empty lines"},
      {{"junk before", "SP REQFIL <SENDER X", "W", "/EX"},
       {"ENDER", "ENDER", "W", "/EX", "", "W"},
       "the character after < is always skipped"},
      {{"SP REQFIL < SENDER", "SP REQFIL < REAL x", "W", "/EX"},
       {"REAL", "REAL", "W", "/EX", "", "W"},
       "a header that ends with the call is passed over"},
      {{"SP REQFIL < A ", "W", "R:1 @HOMEBBS.#REGION", "/EX"},
       {"A", "A@HOMEBBS.#REGION", "W", "/EX", "", "W"},
       "an @ without colon"},
      {{"SP REQFIL < A ", "W", "R:1 @:FIRST.NA", "R:2 @:SECOND.EU", "ATTN FOR: the sysop", "/EX"},
       {"A", "A", "W", "/EX", "", "W"},
       "a body line with R: is one more routing line, without @"},
      {{"SP REQFIL < A ", "W", "R:1 @:FIRST.NA", "R:2 @:SECOND.EU", "hello", "/EX"},
       {"A", "A@SECOND.EU", "W", "hello", "", "W"},
       "the last routing line gives the home address"},
      {{"SP REQFIL < A ", "W", "mail me at a@b.c", "body", "/ex"},
       {"A", "A@b.c", "W", "body", "", "W"},
       "a first line with @ is taken as a routing line"},
      {{"SP REQFIL < A ", "W", "R:1 @ HOMEBBS", "/EX"},
       {"A", "A", "W", "/EX", "", "W"},
       "an empty home address leaves the bare call"},
      {{"SP REQFIL < A ", "GET D1 FILE.ZIP BATCH", "R:1 @:H.NA", "D1 X.TXT", "/EX"},
       {"A", "A@H.NA", "GET D1 FILE.ZIP BATCH", "D1 X.TXT", "1", "GET"},
       "a batch subject is read as any other"},
      {{"SP REQFIL < A ", "BATCH", "R:1 @:H.NA", "D1 X.TXT", "", "  HAM Y.TXT  ", "SP REQFIL < B ", "/EX"},
       {"A", "A@H.NA", "BATCH", "D1 X.TXT", "", "BATCH", {"", "  HAM Y.TXT  ", "SP REQFIL < B "}},
       "the body runs to the end line, a line like a header in it included"},
      {{"SP REQFIL < A ", "W", "R:1 @:H.NA", "first", "second"},
       {"A", "A@H.NA", "W", "first", "", "W", {"second"}, false},
       "the file ends in the body"},
      {{"SP REQFIL < A ", "", "  ", "\x01 control", "D1 A.TXT", "/EX"},
       {"A", "A", "", "D1 A.TXT", "", ""},
       "blank and control lines before the body are passed over"},
      {{"SP REQFIL < A ", "find 7 wonders of 2 worlds", "/EX"},
       {"A", "A", "FIND 7 WONDERS OF 2 WORLDS", "/EX", "2", "FIND"},
       "number of the last word with digits"},
      {{"SP REQFIL < A ", "W", "R:1 @:H.NA"},
       {"A", "A@H.NA", "W", "", "", "W", {}, false},
       "the file ends inside the routing lines"},
      {{"SP REQFIL < A ", "W", "R:1 @:H.NA", "   /Exit now"},
       {"A", "A@H.NA", "W", "   /Exit now", "", "W"},
       "an end line right after the routing lines"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const Request request = ReadFirst(scratch, Crlf(c.lines));
    EXPECT_EQ(request.Sender, c.expected.Sender) << c.what;
    EXPECT_EQ(request.ReturnAddress, c.expected.ReturnAddress) << c.what;
    EXPECT_EQ(request.Subject, c.expected.Subject) << c.what;
    EXPECT_EQ(request.FirstBodyLine, c.expected.FirstBodyLine) << c.what;
    EXPECT_EQ(request.Number, c.expected.Number) << c.what;
    EXPECT_EQ(request.Words[0], c.expected.FirstWord) << c.what;
    EXPECT_EQ(request.BodyLines, c.expected.Body) << c.what;
    EXPECT_EQ(request.HasEndLine, c.expected.HasEndLine) << c.what;
    EXPECT_EQ(request.ReplyHeader, "SP " + c.expected.ReturnAddress + " < REQFIL") << c.what;
  }
}

TEST(RequestReader, SplitsTheSubjectIntoSevenWords) {
  std::array<std::string, 7> words;
  std::string number;
  SplitSubjectWords("A B C D E F G H9", words, number);
  EXPECT_EQ(words[6], "G");
  EXPECT_EQ(number, "") << "the eighth word plays no part";
  SplitSubjectWords("D12", words, number);
  EXPECT_EQ(words[0], "D12");
  EXPECT_EQ(number, "12");
  SplitSubjectWords("  GET   D1  FILE2.TXT ", words, number);
  EXPECT_EQ(words[0], "GET");
  EXPECT_EQ(words[1], "D1");
  EXPECT_EQ(words[2], "FILE2.TXT");
  EXPECT_EQ(number, "2");
  SplitSubjectWords("\tX Y", words, number);
  EXPECT_EQ(words[0], "\tXY") << "a word starting below a blank goes on over the blank";
}

TEST(RequestReader, EndsWhenNoHeaderIsLeftAndFailsInsideAHeader) {
  Scratch scratch;
  bool read = true;
  ReadFirst(scratch, Crlf({"no header here", "nor here <"}), &read);
  EXPECT_FALSE(read);

  struct Case {
    std::string contents;
    const char* what;
  };
  const Case cases[] = {
      {"SP REQFIL < A \r\n", "the file ends after the header line"},
      {"SP REQFIL < A \r\nW\r\n", "the file ends after the subject line"},
  };
  for (const Case& c : cases) {
    Scratch s;
    try {
      ReadFirst(s, c.contents);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const RunError& error) {
      EXPECT_EQ(error.Number(), kInputPastEndOfFile) << c.what;
    }
  }
}

TEST(RequestReader, KeepsAHugeBodyOnlyUpToItsLimits) {
  Scratch scratch;
  const std::string huge(3 * 1024 * 1024, 'x');
  const std::string line(1000, 'y');
  std::vector<std::string> lines = {"SP REQFIL < A ", "W", "R:1 @:H.NA", "first", huge};
  for (size_t kept = kRequestLineLimit; kept <= kMostBodyBytes + 2 * line.size(); kept += line.size()) {
    lines.push_back(line);
  }
  lines.insert(lines.end(), {"/EX", "SP REQFIL < B ", "I", "/EX"});
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Crlf(lines));
  RunState& state = scratch.State();
  state.RequestReader.Open(scratch.TheDoor(), "REQFIL.IN");
  ASSERT_TRUE(ReadNextRequest(state.Context, state.RequestReader, state.Current));
  const Request& request = state.Current;
  EXPECT_EQ(request.FirstBodyLine, "first");
  ASSERT_FALSE(request.BodyLines.empty());
  EXPECT_EQ(request.BodyLines[0], huge.substr(0, kRequestLineLimit)) << "a line is kept to its first 64 KB";
  size_t bytes = 0;
  for (const std::string& kept : request.BodyLines) bytes += kept.size();
  EXPECT_LE(bytes, kMostBodyBytes);
  EXPECT_GT(bytes, kMostBodyBytes - line.size()) << "the body is kept up to its limit";
  EXPECT_TRUE(request.HasEndLine);
  ASSERT_TRUE(ReadNextRequest(state.Context, state.RequestReader, state.Current));
  EXPECT_EQ(state.Current.Sender, "B") << "the next message is read after the end line";
}

}  // namespace
}  // namespace orvatrix
