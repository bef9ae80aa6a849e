// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusDelivery.h"

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "SevenPlusParts.h"
#include "support/SevenPlusDecoder.h"

namespace orvatrix::filetests {
namespace {

using testing::DecodeSevenPlus;
using testing::DecodedSevenPlus;
using testing::EveryByteValue;
using testing::RandomBytes;

// Every run below has no tagline file and an empty ORVATRIX.TRL and REQ1.TRL:
// the Signature is the Banner, so the TrailerAllowance is 27.
constexpr size_t kTrailerAllowance = 27;
const std::string kGreeting = "Hello, Alice here is the information you requested";

// The lines of a 7plus part: 69 characters, and only the header and footer
// begin with a blank.
bool IsSevenPlusLine(const std::string& line) {
  if (line.size() != 69) return false;
  return line[0] != ' ' || line.rfind(" go_7+.", 0) == 0 || line.rfind(" stop_7+.", 0) == 0;
}

// The messages of a reply file, each its lines from the send line to "/EX".
std::vector<std::vector<std::string>> Messages(const std::string& reply) {
  std::vector<std::vector<std::string>> messages(1);
  for (const std::string& line : SplitCrlf(reply)) {
    messages.back().push_back(line);
    if (line == "/EX") messages.emplace_back();
  }
  messages.pop_back();
  return messages;
}

// What each message of a 7plus reply counts towards the part size: 69 for each
// line of its part, the greeting as 60 and the notice line in the first, the
// TrailerAllowance in the last.
std::vector<size_t> CountedCharacters(const std::string& reply) {
  std::vector<size_t> counts;
  const auto messages = Messages(reply);
  for (size_t m = 0; m < messages.size(); ++m) {
    size_t count = m + 1 == messages.size() ? kTrailerAllowance : 0;
    for (const std::string& line : messages[m]) {
      if (line == kGreeting) count += 60;
      if (line.rfind("This file comes as 7plus", 0) == 0) count += line.size();
      if (IsSevenPlusLine(line)) count += 69;
    }
    counts.push_back(count);
  }
  return counts;
}

TEST(SevenPlusDelivery, RoundTripsAtPartSizesFromTheSmallestThatFitsOneLine) {
  struct Case {
    const char* What;
    std::string Bytes;
    const char* PartSize;
    uint32_t Parts;
    uint32_t LinesPerPart;
  };
  // The notice line has 74 characters for one part, 75 for 2 to 9 parts and 76
  // for 10 to 99, 77 for more; a part of n code lines counts (n + 2) x 69.
  const std::vector<Case> cases = {
      {"1 byte, smallest: 74 + 3 x 69 + 27", "\x01", "308", 1, 1},
      {"1 byte, large", "\x02", "40000", 1, 1},
      {"61 bytes, smallest", RandomBytes(61, 1).replace(0, 1, "\0", 1), "308", 1, 1},
      {"62 bytes, smallest", RandomBytes(62, 2).replace(0, 1, "\0", 1), "308", 1, 1},
      {"63 bytes, smallest: two parts of one line, 75 + 207", std::string(63, '\0'), "282", 2, 1},
      {"63 bytes, one part of two lines: 74 + 4 x 69 + 27", std::string(63, '\0'), "377", 1, 2},
      {"every byte value, smallest", EveryByteValue(), "282", 5, 1},
      {"every byte value, large", EveryByteValue(), "40000", 1, 5},
      {"100 KB random at 5000: 76 + 71 x 69 = 4975", RandomBytes(100 * 1024, 3), "5000", 24, 69},
      {"100 KB random at 40000", RandomBytes(100 * 1024, 4), "40000", 4, 512},
      {"5 MB random, smallest: 77 + 334 x 69", RandomBytes(5 * 1024 * 1024, 5), "23123", 255, 332},
      {"5 MB random, large", RandomBytes(5 * 1024 * 1024, 6), "40000", 166, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    WriteStandardSetup(scratch, c.PartSize, "9000000");
    scratch.Write("FILES/DATA.BIN", c.Bytes);
    RunMessages(scratch, {Message("GET D1 DATA.BIN")});
    const std::string reply = scratch.Read("REQFIL.OUT");
    const DecodedSevenPlus decoded = DecodeSevenPlus(reply);
    ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
    EXPECT_TRUE(decoded.Bytes == c.Bytes);
    EXPECT_EQ(decoded.Parts, c.Parts);
    EXPECT_EQ(decoded.LinesPerPart, c.LinesPerPart);
    EXPECT_EQ(decoded.Name, "DATA.BIN");
    const std::vector<size_t> counts = CountedCharacters(reply);
    ASSERT_EQ(counts.size(), c.Parts);
    for (size_t count : counts) EXPECT_LE(count, std::stoul(c.PartSize));
    EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"OK"});
  }
}

TEST(SevenPlusDelivery, TheReplyAroundThePartsIsThatOfATextFile) {
  Scratch scratch;
  WriteStandardSetup(scratch, "400");
  scratch.SetCallbook({{"N0CALL", std::string("ALICE\0", 6)}});
  scratch.Write("SERVER/REQ1.TRL", "Files of D1\r\n");
  const std::string bytes = RandomBytes(100, 7).replace(10, 1, "\0", 1);
  scratch.Write("FILES/PROG.BIN", bytes);
  RunMessages(scratch, {Message("GET D1 PROG.BIN")});
  const std::string reply = scratch.Read("REQFIL.OUT");
  // Two code lines: 60 + 75 + 4 x 69 = 411 is over 400, so two parts of one.
  std::vector<std::string> frame;
  for (const std::string& line : SplitCrlf(reply)) {
    if (!IsSevenPlusLine(line)) frame.push_back(line);
  }
  EXPECT_EQ(frame, Lines({{kHeader, "Accepted > D1 PROG.BIN", kGreeting, "",
                           "This file comes as 7plus in 2 parts: you need a 7plus decoder to rebuild it"},
                          Split(2, "D1 PROG.BIN"),
                          {"Files of D1"},
                          Ending()}));
  const DecodedSevenPlus decoded = DecodeSevenPlus(reply);
  ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
  EXPECT_TRUE(decoded.Bytes == bytes);
  EXPECT_EQ(decoded.PartsSeen.size(), 2u);
  EXPECT_EQ(decoded.PartsSeen[0].Footer, "(PROG.P01/02)");
  EXPECT_EQ(decoded.PartsSeen[1].Footer, "(PROG.P02/02)");
}

TEST(SevenPlusDelivery, TextFilesGoAsTextByteForByte) {
  struct Case {
    const char* What;
    std::string File;
    std::vector<std::string> Body;
  };
  const std::string longest(8000, 'x');
  const std::vector<Case> cases = {
      {"8-bit text, TAB and FF", "Gr\xFC\xDF" "e\tund\r\n\fSeite 2\r\n", {"Gr\xFC\xDF" "e\tund", "\fSeite 2"}},
      {"a Ctrl-Z as the last byte", "one\r\ntwo\r\n\x1A", {"one", "two"}},
      {"a line of 8,000 bytes", "a\r\n" + longest + "\r\nb\r\n", {"a", longest, "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    WriteStandardSetup(scratch, "90000");
    scratch.Write("FILES/TEXT.TXT", c.File);
    RunMessages(scratch, {Message("GET D1 TEXT.TXT")});
    EXPECT_EQ(scratch.Read("REQFIL.OUT"), Crlf(Lines({{kHeader, "Accepted > D1 TEXT.TXT"}, c.Body, Ending()})));
  }
}

TEST(SevenPlusDelivery, TheInformationTextGoesAsTextWhateverItHolds) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("SERVER/ORVATRIX.REP", "\x1B[1mWelcome\x1B[0m\r\n");
  RunMessages(scratch, {Message("INFO")});
  EXPECT_EQ(scratch.Read("REQFIL.OUT"),
            Crlf(Lines({{kHeader, "Accepted > Information", "\x1B[1mWelcome\x1B[0m"}, Ending()})));
}

TEST(SevenPlusDelivery, RefusesWhatItCannotSendWithAReasonLine) {
  struct Case {
    const char* What;
    std::string Bytes;
    const char* PartSize;
    std::string Reason;
    std::string Outcome;
  };
  const std::vector<Case> cases = {
      {"one part does not fit 307", "\x01", "307", "Would take more than 255 7plus parts at the part size of  307",
       "File too large "},
      {"two lines do not fit 281", std::string(63, '\0'), "281",
       "Would take more than 255 7plus parts at the part size of  281", "File too large "},
      {"5 MB needs 256 parts at 23122", RandomBytes(5 * 1024 * 1024, 5), "23122",
       "Would take more than 255 7plus parts at the part size of  23122", "File too large "},
      {"a code line would begin with /EX", RandomBytes(62 * 40, 8) + LineBytesBeginningWithEnd() + "\x01", "5000",
       "Cannot be carried by the BBS: a line of its 7plus parts would read as a BBS command", "Wrong type file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    WriteStandardSetup(scratch, c.PartSize, "9000000");
    scratch.Write("FILES/DATA.BIN", c.Bytes);
    RunMessages(scratch, {Message("GET D1 DATA.BIN")});
    EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
              Lines({{kHeader, "Rejected > D1 DATA.BIN", "Sorry, we were unable to process your request because",
                      "The file you requested, D1 DATA.BIN", c.Reason},
                     Ending()}));
    EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{c.Outcome});
  }
}

TEST(SevenPlusDelivery, BatchItemsAndLetteredSeriesGoAs7plus) {
  Scratch scratch;
  WriteStandardSetup(scratch, "5000");
  const std::string zib = RandomBytes(3000, 9);
  const std::string bin = std::string("\0\0\0", 3) + "binary";
  Present(scratch, {{"FILES/PROG.ZIA", "text of A\r\n"},
                    {"FILES/PROG.ZIB", zib},
                    {"FILES/PROG.ZIC", RandomBytes(62, 10) + LineBytesBeginningWithEnd()},
                    {"FILES/PROG.ZID", "text of D\r\n"},
                    {"FILES/TOOL.BIN", bin}});
  RunMessages(scratch, {Message("GET D1 PROG.ZIA"), Message("BATCH", {"D1 TOOL.BIN"})});
  const std::string reply = scratch.Read("REQFIL.OUT");
  EXPECT_EQ(ReplySubjects(reply), (std::vector<std::string>{"Accepted > D1 PROG.ZIA", "Accepted > D1 PROG.ZIB",
                                                             "Rejected > D1 PROG.ZIC", "Accepted > D1 PROG.ZID",
                                                             "Accepted > D1 TOOL.BIN"}));
  const size_t zibStart = reply.find("Accepted > D1 PROG.ZIB");
  const size_t zicStart = reply.find("Rejected > D1 PROG.ZIC");
  const DecodedSevenPlus series = DecodeSevenPlus(reply.substr(zibStart, zicStart - zibStart));
  ASSERT_TRUE(series.Ok()) << series.Errors.front();
  EXPECT_TRUE(series.Bytes == zib);
  EXPECT_EQ(series.Name, "PROG.ZIB");
  const DecodedSevenPlus batch = DecodeSevenPlus(reply.substr(reply.find("Accepted > D1 TOOL.BIN")));
  ASSERT_TRUE(batch.Ok()) << batch.Errors.front();
  EXPECT_TRUE(batch.Bytes == bin);
  EXPECT_NE(reply.find("Cannot be carried by the BBS"), std::string::npos);
}

TEST(SevenPlusDelivery, TheFooterDateIsTheFilesModificationTime) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/DATA.BIN", std::string("\0data", 5));
  SetModified(scratch, "FILES/DATA.BIN", 2020, 5, 17, 10, 20, 31);
  RunMessages(scratch, {Message("GET D1 DATA.BIN")});
  const DecodedSevenPlus decoded = DecodeSevenPlus(scratch.Read("REQFIL.OUT"));
  ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
  // 40 << 25 | 5 << 21 | 17 << 16 | 10 << 11 | 20 << 5 | 31 / 2
  EXPECT_EQ(decoded.DateField, "50B1528F");
}

TEST(SevenPlusDelivery, FitsTheMostLinesThatEveryMessageAllows) {
  struct Case {
    const char* What;
    uint64_t Size;
    SevenPlusFit Fit;
    uint32_t LinesPerPart, Parts;
  };
  const Case cases[] = {
      {"one part when everything fits", 62 * 30, {3000, 0, 600}, 30, 1},
      {"the trailer allowance keeps the file from one part", 62 * 20, {2000, 0, 600}, 19, 2},
      {"the last part must leave room for the trailer allowance", 62 * 30, {1400, 0, 600}, 14, 3},
      {"the notice counts in the first message", 62 * 100, {1000, 0, 0}, 11, 10},
      {"the greeting counts 60 there too", 62 * 100, {1000, 60, 0}, 10, 10},
      {"at most 512 lines", 62 * 2000, {1e6f, 0, 0}, 512, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<SevenPlusLayout> layout = FitSevenPlusLayout(c.Size, c.Fit);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->LinesPerPart, c.LinesPerPart);
    EXPECT_EQ(layout->Parts, c.Parts);
  }
  EXPECT_FALSE(FitSevenPlusLayout(0, {40000, 0, 0}).has_value());
}

}  // namespace
}  // namespace orvatrix::filetests
