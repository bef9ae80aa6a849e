// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "FileTestSupport.h"

namespace orvatrix::filetests {
namespace {

TEST(BatchRequest, AnswersEachRequestLineWithAReplyOfItsOwn) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/A.TXT", "a\r\n");
  scratch.Write("MODS/B.TXT", "b\r\n");
  scratch.Write("MORE/C.ZIP", "c\r\n");
  scratch.Write("FILES/ABCDEFGH.TXT", "twelve\r\n");
  scratch.Write("FILES/ABCDEFGH.TEXT", "thirteen\r\n");
  scratch.Write("FILES/FILE.TXT", "f\r\n");
  scratch.Write("SERVER/ROTATE.TRL", " 2  \r\nt1\r\nt2\r\nt3\r\nt4\r\nt5\r\nt6\r\n");
  RunMessages(scratch, {Message("BATCH", {"D1 A.TXT", "  B.TXT  ", "Note: two files", "", "    ", "D2 C.ZIP",
                                          "D1 ABCDEFGH.TEXT", "D1 ABCDEFGH.TXT", "D1  FILE.TXT"})});
  const std::string out = scratch.Read("REQFIL.OUT");
  EXPECT_EQ(ReplySubjects(out),
            (std::vector<std::string>{"Accepted > D1 A.TXT", "Accepted > MODS B.TXT", "Rejected > D2 C.ZIP",
                                      "Accepted > D1 ABCDEFGH.TXT", "Rejected > D1  FILE.TXT"}));
  EXPECT_NE(out.find("The file you requested, D1  FILE.TXT\r\nIs not available"), std::string::npos);
  EXPECT_EQ(out.find("thirteen"), std::string::npos);
  // Every item takes the next tagline.
  size_t at = 0;
  for (const char* tagline : {"t1", "t2", "t3", "t4", "t5"}) {
    at = out.find(std::string("\r\n") + tagline + "\r\n" + kBanner, at);
    EXPECT_NE(at, std::string::npos) << tagline;
  }
  EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"Batch request "});
}

TEST(BatchRequest, ThirtyLinesAnswerTwentyFiveAndTheNextMessageIsServed) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/NEXT.TXT", "next\r\n");
  std::vector<std::string> body, expected;
  for (int k = 1; k <= 30; ++k) {
    const std::string name = "F" + std::to_string(100 + k) + ".TXT";
    body.push_back("D1 " + name);
    if (k <= 25) expected.push_back("Rejected > D1 " + name);
  }
  expected.push_back("Accepted > D1 NEXT.TXT");
  RunMessages(scratch, {Message("BATCH", body), Message("GET D1 NEXT.TXT")});
  EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")), expected);
  EXPECT_EQ(LoggedOutcomes(scratch), (std::vector<std::string>{"Batch request ", "OK"}));
}

// What a batch request is, the dispatcher alone says: the first word BATCH, or
// no word. Any other message's body is read to its end line all the same, so a
// line in it that looks like a header starts no request of its own.
TEST(BatchRequest, OnlyTheFirstWordMakesABatchAndNoBodyLineIsARequest) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/A.TXT", "a\r\n");
  scratch.Write("FILES/BATCH.TXT", "b\r\n");
  RunMessages(scratch, {Message("GET D1 BATCH.TXT", {"SP REQFIL < PHANTOM ", "W"}), Message("    ", {"D1 A.TXT"})});
  EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")),
            (std::vector<std::string>{"Accepted > D1 BATCH.TXT", "Accepted > D1 A.TXT"}));
  EXPECT_EQ(LoggedOutcomes(scratch), (std::vector<std::string>{"OK", "Batch request "}))
      << "a subject of blanks has no first word: its body is the batch";
}

TEST(BatchRequest, MessagesWithoutAnsweredLines) {
  struct Case {
    const char* what;
    std::string subject;
    std::vector<std::string> body;  // the end line "/EX" follows
    std::vector<std::string> subjects;
    std::string outcome;
  };
  const Case cases[] = {
      {"an empty first line, then the end line", "BATCH", {""}, {}, "No requests found >"},
      {"only lines with \":\" and blank lines", "", {"", "Subject: files", "   ", "73: de N0CALL"}, {},
       "No requests found >"},
      {"a first line with \":\" is still request line 1", "BATCH", {"Note: nothing", "x: y"},
       {"Rejected > Note: nothing"}, "Batch request "},
      {"every name longer than 12 characters: no reply, outcome unchanged", "BATCH", {"", "D1 ABCDEFGHI.TXT"}, {},
       "OK"},
      {"a blank and a lower-case end mark end the collection", "BATCH", {"", "D1 A.TXT", " /ex", "D1 B.TXT"},
       {"Accepted > D1 A.TXT"}, "Batch request "},
      {"a lower-case end mark as first line is request line 1", "BATCH", {"/ex", "D1 A.TXT"},
       {"Rejected > MODS /ex"}, "Batch request "},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteStandardSetup(scratch);
    scratch.Write("FILES/A.TXT", "a\r\n");
    scratch.Write("FILES/B.TXT", "b\r\n");
    scratch.Write("FILES/NEXT.TXT", "next\r\n");
    RunMessages(scratch, {Message(c.subject, c.body), Message("GET D1 NEXT.TXT")});
    std::vector<std::string> subjects = c.subjects;
    subjects.push_back("Accepted > D1 NEXT.TXT");
    EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")), subjects) << c.what;
    EXPECT_EQ(LoggedOutcomes(scratch), (std::vector<std::string>{c.outcome, "OK"})) << c.what;
  }
}

TEST(BatchRequest, TheRequestFileMayEndBeforeTheEndLine) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/A.TXT", "a\r\n");
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < N0CALL ", "BATCH", kRouting, "D1 A.TXT", "D1 B.TXT"}));
  ASSERT_EQ(scratch.Run(), 0);
  EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")),
            (std::vector<std::string>{"Accepted > D1 A.TXT", "Rejected > D1 B.TXT"}));
}

}  // namespace
}  // namespace orvatrix::filetests
