// SPDX-License-Identifier: GPL-3.0-or-later
// Requests for chosen parts of a file reply, as whole runs: the reply holds
// exactly the messages of the whole reply that the list names, byte for byte,
// whatever the file holds and however the reply is cut.
#include "services/files/PartRequest.h"

#include <random>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "SevenPlusParts.h"
#include "support/SevenPlusDecoder.h"

namespace orvatrix::filetests {
namespace {

using testing::DecodeSevenPlus;
using testing::DecodedSevenPlus;
using testing::RandomBytes;

// The messages numbered in `numbers` (from 1) of a reply, joined.
std::string Chosen(const std::vector<std::string>& messages, const std::vector<size_t>& numbers) {
  std::string text;
  for (const size_t n : numbers) text += messages.at(n - 1);
  return text;
}

// A text file of `lines` lines of 0 to 150 characters from a seeded generator,
// with lines the BBS would take for commands, TAB, FF, 8-bit bytes and a CR
// inside lines, LF and CR CR LF ends among the CR LF ones, and a last line
// without its end.
std::string TextFile(size_t lines, unsigned seed) {
  std::mt19937 random(seed);
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r\r\n"};
  const char odd[] = {'\t', '\f', '\r', '\xE9', '\xB1'};
  std::string text;
  for (size_t k = 0; k < lines; ++k) {
    std::string line = "line " + std::to_string(k);
    line.resize(random() % 151, static_cast<char>('a' + random() % 26));
    if (random() % 9 == 0) line.replace(0, std::min<size_t>(3, line.size()), "/EX");
    if (random() % 7 == 0 && !line.empty()) line[random() % line.size()] = odd[random() % 5];
    text += line + (k + 1 == lines ? "" : ends[random() % 5]);
  }
  return text;
}

TEST(PartRequest, TheChosenMessagesOfATextReplyByteForByte) {
  struct Case {
    const char* What;
    std::string File;
    const char* PartSize;
    bool Greeting;
    const char* RequestTrailer;
  };
  const std::vector<Case> cases = {
      {"short lines, small parts", TextFile(300, 1), "1000", false, ""},
      {"the greeting and a trailer", TextFile(300, 2), "1000", true, "Files of D1\r\nare for all\r\n"},
      {"parts of few lines", TextFile(200, 3), "300", false, "Trailer\r\n"},
      {"a larger part size", TextFile(900, 4), "5000", true, ""},
      {"lines longer than a part", TextFile(60, 5) + "\r\n" + std::string(400, 'x') + "\r\n" + std::string(120, 'y'),
       "250", false, ""},
      {"a Ctrl-Z as the last byte", TextFile(100, 6) + "\r\n\x1A", "700", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    WriteStandardSetup(scratch, c.PartSize, "9000000");
    if (c.Greeting) scratch.SetCallbook({{"N0CALL", "ALICE"}});
    scratch.Write("SERVER/REQ1.TRL", c.RequestTrailer);
    scratch.Write("FILES/BIG.TXT", c.File);
    const std::vector<std::string> whole = MessageTexts(ReplyTo(scratch, "GET D1 BIG.TXT"));
    const size_t n = whole.size();
    ASSERT_GE(n, 4u);
    struct List {
      std::string Text;
      std::vector<size_t> Numbers;
    };
    std::vector<List> lists = {
        {"1-", {}}, {"1", {1}}, {std::to_string(n), {n}}, {"2", {2}}, {"-2", {1, 2}}, {"3-", {}},
        {std::to_string(n - 1) + ",2-3,1, 2", {1, 2, 3, n - 1}}, {"2 - 3 , " + std::to_string(n), {2, 3, n}},
    };
    for (size_t k = 1; k <= n; ++k) lists[0].Numbers.push_back(k);
    for (size_t k = 3; k <= n; ++k) lists[5].Numbers.push_back(k);
    for (const List& list : lists) {
      SCOPED_TRACE("PART " + list.Text);
      const std::string reply = ReplyTo(scratch, "GET D1 BIG.TXT PART " + list.Text);
      EXPECT_TRUE(reply == Chosen(whole, list.Numbers)) << reply.substr(0, 600);
    }
    const std::vector<std::string> outcomes = LoggedOutcomes(scratch);
    EXPECT_EQ(outcomes.at(1), "OK parts 1-" + std::to_string(n) + " of " + std::to_string(n));
    EXPECT_EQ(outcomes.at(2), "OK part 1 of " + std::to_string(n));
  }
}

TEST(PartRequest, EveryCutIsTheWholeReplys) {
  // Files, part sizes, greetings and trailer allowances of many kinds: the
  // reply to PART 1- is the whole reply, and each part alone its message.
  std::mt19937 random(17);
  for (unsigned seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Scratch scratch;
    const std::string partSize = std::to_string(150 + random() % 3000);
    WriteStandardSetup(scratch, partSize, "9000000");
    if (random() % 2) scratch.SetCallbook({{"N0CALL", "ALICE"}});
    scratch.Write("SERVER/REQ1.TRL", std::string(random() % 600, 't') + "\r\n");
    scratch.Write("SERVER/ORVATRIX.TRL", std::string(random() % 300, 's') + "\r\n");
    scratch.Write("FILES/BIG.TXT", TextFile(20 + random() % 400, seed));
    const std::string whole = ReplyTo(scratch, "GET D1 BIG.TXT");
    const std::vector<std::string> messages = MessageTexts(whole);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(ReplyTo(scratch, "GET D1 BIG.TXT PART 1-") == whole);
    const size_t k = 1 + random() % messages.size();
    EXPECT_TRUE(ReplyTo(scratch, "GET D1 BIG.TXT PART " + std::to_string(k)) == messages[k - 1]) << "part " << k;
  }
}

TEST(PartRequest, TextOr7plusAsTheWholeReplyDecides) {
  const std::string longest(8000, 'x');
  struct Case {
    const char* What;
    std::string File;
    bool SevenPlus;
  };
  const std::vector<Case> cases = {
      {"a line of 8,000 bytes", "a\r\n" + longest + "\r\nb\r\n", false},
      {"8,000 bytes and a CR before the LF", longest + "\r\n", false},
      {"8,000 bytes and a CR at the very end", longest + "\r", true},
      {"a line of 8,001 bytes", "a\r\n" + longest + "y\r\nb\r\n", true},
      {"a Ctrl-Z as the last byte", TextFile(50, 1) + "\x1A", false},
      {"a Ctrl-Z before the last byte", TextFile(50, 2) + "\x1A\r\n", true},
      {"a NUL near the end", TextFile(80, 3) + std::string(1, '\0'), true},
      {"a control byte at the start", "\x01" + TextFile(80, 4), true},
      {"DEL", TextFile(30, 5) + "\x7F\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    WriteStandardSetup(scratch, "2000", "9000000");
    scratch.Write("FILES/FILE.DAT", c.File);
    const std::string whole = ReplyTo(scratch, "GET D1 FILE.DAT");
    EXPECT_EQ(whole.find("\r\n go_7+. ") != std::string::npos, c.SevenPlus);
    EXPECT_TRUE(ReplyTo(scratch, "GET D1 FILE.DAT PART 1-") == whole);
    EXPECT_TRUE(ReplyTo(scratch, "GET D1 FILE.DAT PART 1") == MessageTexts(whole).at(0));
  }
}

TEST(PartRequest, TheChosenPartsOfASevenPlusReplyByteForByte) {
  Scratch scratch;
  WriteStandardSetup(scratch, "2000", "9000000");
  scratch.SetCallbook({{"N0CALL", "ALICE"}});
  scratch.Write("SERVER/REQ1.TRL", "Files of D1\r\n");
  const std::string bytes = RandomBytes(20000, 25);
  scratch.Write("FILES/RANDOM.BIN", bytes);
  const std::string wholeReply = ReplyTo(scratch, "GET D1 RANDOM.BIN");
  const std::vector<std::string> whole = MessageTexts(wholeReply);
  ASSERT_EQ(whole.size(), 13u);
  struct List {
    const char* Text;
    std::vector<size_t> Numbers;
  };
  const List lists[] = {
      {"1", {1}}, {"2", {2}}, {"13", {13}}, {"12-", {12, 13}}, {"-2,7,11-12", {1, 2, 7, 11, 12}},
  };
  for (const List& list : lists) {
    SCOPED_TRACE(std::string("PART ") + list.Text);
    EXPECT_TRUE(ReplyTo(scratch, std::string("D1 RANDOM.BIN PART ") + list.Text) == Chosen(whole, list.Numbers));
  }
  // A requester who lost part 7 rebuilds the file with the part sent again.
  std::string mended;
  for (size_t k = 1; k <= whole.size(); ++k) mended += k == 7 ? ReplyTo(scratch, "D1 RANDOM.BIN PART 7") : whole[k - 1];
  const DecodedSevenPlus decoded = DecodeSevenPlus(mended);
  ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
  EXPECT_TRUE(decoded.Bytes == bytes);
}

// ROTATE.TRL giving the tagline of line `line`: "a", or one of 300 characters.
void TaglineOfLine(Scratch& scratch, int line) {
  scratch.Write("SERVER/ROTATE.TRL", " " + std::to_string(line) + "  \r\na\r\n" + std::string(300, 't') + "\r\n");
}

// The body lines of a text reply, its messages' own lines left out.
std::vector<std::string> BodyOf(const std::string& reply) {
  std::vector<std::string> body;
  bool inBody = false;
  for (const std::string& line : SplitCrlf(reply)) {
    if (line.rfind("line ", 0) == 0) body.push_back(line);
    inBody = inBody || line.empty();
  }
  return body;
}

TEST(PartRequest, AMessageWhoseCutATaglineMovesGoesWithTheRestOfTheReply) {
  // Lines of 100 characters at a part size of 1000: lines 1 to 10 in the
  // first message, 11 to 21 in the second (a line that cuts is not counted).
  // The Signature is the tagline and the Banner: the TrailerAllowance is 30
  // with the tagline "a" and 329 with the long one. 30 lines (3,060 bytes)
  // make EstimatedParts 3 under both; the third message makes room for the
  // allowance, which the long tagline cuts before its last line.
  std::string file;
  for (int k = 1; k <= 30; ++k) file += Filled("line " + std::to_string(k) + " ", 100) + "\r\n";
  Scratch scratch;
  WriteStandardSetup(scratch, "1000", "9000000");
  scratch.Write("FILES/CUT.TXT", file);
  TaglineOfLine(scratch, 2);
  const std::vector<std::string> short3 = MessageTexts(ReplyTo(scratch, "GET D1 CUT.TXT"));
  ASSERT_EQ(short3.size(), 3u);
  TaglineOfLine(scratch, 3);
  const std::vector<std::string> long4 = MessageTexts(ReplyTo(scratch, "GET D1 CUT.TXT"));
  ASSERT_EQ(long4.size(), 4u);

  struct Case {
    const char* What;
    int TaglineNow;
    const char* List;
    std::string Expected;
    const char* Outcome;
  };
  const Case cases[] = {
      {"a message before the one that makes room is the same under every tagline", 3, "2", long4[1],
       "OK part 2 of 4"},
      {"part 3 of the first reply, now cut in two: both go", 3, "3", long4[2] + long4[3], "OK parts 3-4 of 4"},
      {"a part that only the longer tagline gives", 2, "4", short3[2], "OK part 3 of 3"},
      {"parts past every cut", 2, "5", "", "No such part "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TaglineOfLine(scratch, c.TaglineNow);
    const std::string reply = ReplyTo(scratch, std::string("GET D1 CUT.TXT PART ") + c.List);
    if (!c.Expected.empty()) {
      // The tagline of the last message is the one taken now.
      EXPECT_TRUE(reply == c.Expected) << reply;
    }
    EXPECT_EQ(LoggedOutcomes(scratch).back(), c.Outcome);
  }
  // Whichever tagline the first reply had, the lines of its third message are
  // all in the reply to PART 3.
  TaglineOfLine(scratch, 3);
  const std::vector<std::string> again = BodyOf(ReplyTo(scratch, "GET D1 CUT.TXT PART 3"));
  for (const std::string& line : BodyOf(short3[2])) {
    EXPECT_NE(std::find(again.begin(), again.end(), line), again.end()) << line;
  }
}

TEST(PartRequest, ASevenPlusReplyWhoseLinesPerPartATaglineChangesGoesWhole) {
  // 6,200 bytes are 100 code lines; at a part size of 2000 a part holds 25 of
  // them (75 + 27 x 69 = 1938), and the last part, full, fits with the tagline
  // "a" (27 x 69 + 30) but not with the long one (+ 329): then 24 a part.
  Scratch scratch;
  WriteStandardSetup(scratch, "2000", "9000000");
  const std::string bytes = RandomBytes(6200, 9).replace(0, 1, "\0", 1);
  scratch.Write("FILES/DATA.BIN", bytes);
  TaglineOfLine(scratch, 2);
  const std::string whole = ReplyTo(scratch, "GET D1 DATA.BIN");
  ASSERT_EQ(MessageTexts(whole).size(), 4u);
  TaglineOfLine(scratch, 2);
  EXPECT_TRUE(ReplyTo(scratch, "GET D1 DATA.BIN PART 2") == whole);
  EXPECT_EQ(LoggedOutcomes(scratch).back(), "OK parts 1-4 of 4");
  TaglineOfLine(scratch, 2);
  EXPECT_TRUE(ReplyTo(scratch, "GET D1 DATA.BIN PART 5") == whole) << "the long tagline gives 5 parts";
  TaglineOfLine(scratch, 3);
  const DecodedSevenPlus decoded = DecodeSevenPlus(ReplyTo(scratch, "GET D1 DATA.BIN PART 3"));
  ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
  EXPECT_EQ(decoded.LinesPerPart, 24u);
  EXPECT_TRUE(decoded.Bytes == bytes);
}

TEST(PartRequest, AListThatNamesNoPartGetsTheCountOfParts) {
  Scratch scratch;
  WriteStandardSetup(scratch, "1000", "9000000");
  scratch.Write("FILES/BIG.TXT", TextFile(200, 7));
  scratch.Write("FILES/RANDOM.BIN", RandomBytes(5000, 8));
  const size_t textParts = MessageTexts(ReplyTo(scratch, "GET D1 BIG.TXT")).size();
  const size_t binaryParts = MessageTexts(ReplyTo(scratch, "GET D1 RANDOM.BIN")).size();
  ASSERT_GT(textParts, 1u);
  const std::string count = std::to_string(textParts);
  struct Case {
    const char* What;
    std::string Subject;
    std::string CountLine;
  };
  const std::string textLine =
      "Has " + count + " parts at your part size: ask for parts 1 to " + count + ", as in PART 2 or PART 1-3," + count;
  const std::string binaryCount = std::to_string(binaryParts);
  const std::vector<Case> cases = {
      {"a part past the end", "D1 BIG.TXT PART " + std::to_string(textParts + 1), textLine},
      {"one of several past the end", "D1 BIG.TXT PART 2," + std::to_string(textParts + 1), textLine},
      {"a range past the end", "D1 BIG.TXT PART 2-" + std::to_string(textParts + 5), textLine},
      {"an open range past the end", "D1 BIG.TXT PART " + std::to_string(textParts + 1) + "-", textLine},
      {"the word alone", "D1 BIG.TXT PART", textLine},
      {"part 0", "D1 BIG.TXT PART 0", textLine},
      {"a range backwards", "D1 BIG.TXT PART 3-2", textLine},
      {"commas only", "D1 BIG.TXT PART ,,", textLine},
      {"not a list", "D1 BIG.TXT PART THREE", textLine},
      {"a list and more words", "D1 BIG.TXT PART 3 PLEASE", textLine},
      {"a 7plus reply",
       "D1 RANDOM.BIN PART 99",
       "Has " + binaryCount + " parts at your part size: ask for parts 1 to " + binaryCount + ", as in PART 2 or PART 1-3," +
           binaryCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string name = c.Subject.substr(3, c.Subject.find(" PART") - 3);
    EXPECT_EQ(SplitCrlf(ReplyTo(scratch, c.Subject)),
              Lines({{kHeader, "Rejected > D1 " + name, "Sorry, we were unable to process your request because",
                      "The file you requested, D1 " + name, c.CountLine},
                     Ending()}));
    EXPECT_EQ(LoggedOutcomes(scratch).back(), "No such part ");
  }
  scratch.Write("FILES/ONE.TXT", "one line\r\n");
  EXPECT_EQ(SplitCrlf(ReplyTo(scratch, "D1 ONE.TXT PART 2")).at(4),
            "Has 1 part at your part size: ask for PART 1, or for the file alone");
}

TEST(PartRequest, TheSizeLimitHoldsWhatIsSent) {
  Scratch scratch;
  WriteStandardSetup(scratch, "1000", "3000");
  const std::string file = TextFile(300, 9);
  ASSERT_GT(file.size(), 9000u);
  scratch.Write("FILES/BIG.TXT", file);
  scratch.Write("FILES/RANDOM.BIN", RandomBytes(20000, 10));
  struct Case {
    const char* What;
    const char* Subject;
    const char* Subject2;  // of the reply
    const char* Outcome;
  };
  const Case cases[] = {
      {"the whole file is over the limit", "D1 BIG.TXT", "Rejected > D1 BIG.TXT", "File too large "},
      {"two parts are not", "D1 BIG.TXT PART 2-3", "Split # 2 > D1 BIG.TXT", "OK parts 2-3 of "},
      {"five parts are", "D1 BIG.TXT PART 2-6", "Rejected > D1 BIG.TXT", "File too large "},
      {"one 7plus part is not", "D1 RANDOM.BIN PART 4", "Split # 4 > D1 RANDOM.BIN", "OK part 4 of "},
      {"six 7plus parts are", "D1 RANDOM.BIN PART 1-6", "Rejected > D1 RANDOM.BIN", "File too large "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<std::string> lines = SplitCrlf(ReplyTo(scratch, c.Subject));
    EXPECT_EQ(lines.at(1), c.Subject2);
    if (std::string(c.Subject2).rfind("Rejected", 0) == 0) {
      EXPECT_EQ(lines.at(4), "Is over the size limit of  3000 set by N0BBS");
      EXPECT_EQ(lines.at(3).rfind("The file you requested, D1 ", 0), 0u);
      EXPECT_NE(lines.at(3).find(" K >"), std::string::npos);
    }
    EXPECT_EQ(LoggedOutcomes(scratch).back().rfind(c.Outcome, 0), 0u) << LoggedOutcomes(scratch).back();
  }
}

TEST(PartRequest, AReplyThatIsARejectionIsTheSameRejection) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/PROG.EXE", "text\r\n");
  scratch.Write("FILES/COMMAND.BIN", RandomBytes(62 * 40, 8) + LineBytesBeginningWithEnd() + "\x01");
  const char* const names[] = {"GET XX FILE.TXT", "D1 *.TXT", "D1 MISSING.TXT", "D1 PROG.EXE", "D1 COMMAND.BIN"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string whole = ReplyTo(scratch, name);
    const std::string parts = ReplyTo(scratch, std::string(name) + " PART 1");
    EXPECT_EQ(parts, whole);
    EXPECT_EQ(LoggedOutcomes(scratch).back(), LoggedOutcomes(scratch).at(LoggedOutcomes(scratch).size() - 2));
  }
}

TEST(PartRequest, ALetteredSeriesSendsOnlyTheNamedFile) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/PROG.ZIA", "A\r\n");
  scratch.Write("FILES/PROG.ZIB", "B\r\n");
  EXPECT_EQ(ReplySubjects(ReplyTo(scratch, "GET D1 PROG.ZIA")),
            (std::vector<std::string>{"Accepted > D1 PROG.ZIA", "Accepted > D1 PROG.ZIB"}));
  EXPECT_EQ(ReplySubjects(ReplyTo(scratch, "GET D1 PROG.ZIA PART 1")),
            (std::vector<std::string>{"Accepted > D1 PROG.ZIA"}));
}

TEST(PartRequest, PartsToSendTable) {
  struct Case {
    const char* What;
    const char* List;
    uint32_t Messages, Most, FirstUnsettled;
    const char* Sent;  // "" for none
  };
  const Case cases[] = {
      {"settled", "2,4", 5, 5, 0, "2,4"},
      {"before the unsettled", "2", 5, 6, 4, "2"},
      {"an unsettled one brings the rest", "2,4", 5, 6, 4, "2,4-5"},
      {"a range across", "3-4", 5, 6, 4, "3-5"},
      {"a part only another cut has", "6", 5, 6, 4, "4-5"},
      {"past every cut", "7", 5, 6, 4, ""},
      {"an open range", "2-", 5, 5, 0, "2-5"},
      {"unreadable", "X", 5, 5, 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<ChosenParts> sent = PartsToSend(ReadPartList(c.List), c.Messages, c.Most, c.FirstUnsettled);
    EXPECT_EQ(sent ? PartsShown(*sent) : "", c.Sent) << c.What;
  }
}

}  // namespace
}  // namespace orvatrix::filetests
