// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusErrorReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/files/SevenPlusMendingTesting.h"
#include "support/SevenPlusDecoder.h"
#include "support/SevenPlusMending.h"

namespace orvatrix {
namespace {

using filetests::BodyLines;
using filetests::kExampleReport;
using filetests::Shown;
using testing::RandomBytes;
using testing::TestSevenPlusTextCheck;

std::string CheckLine(const std::vector<std::string>& lines) {
  std::vector<std::string_view> views(lines.begin(), lines.end());
  char text[16];
  std::snprintf(text, sizeof text, "CRC %04X", TestSevenPlusTextCheck(views));
  return text;
}

// A framed report of `lines` (header through "00") with its right check line,
// each line ended by `end`.
std::string Framed(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text = " go_text. RANDOM.ERR" + end;
  for (const std::string& line : lines) text += line + end;
  return text + CheckLine(lines) + end + " stop_text." + end;
}

const std::vector<std::string> kExample = {"7PLUS error report: RANDOM.BIN 045 20000",
                                           "02",
                                           "008 FFF",
                                           "04",
                                           "003 005 FFF",
                                           "[5E2408CA]",
                                           "00"};

FoundErrorReports Find(const std::string& text) {
  const std::vector<std::string> body = BodyLines(text);
  return FindSevenPlusErrorReports(body);
}

const char* FaultName(ErrorReportFault fault) {
  switch (fault) {
    case ErrorReportFault::None:
      return "none";
    case ErrorReportFault::CheckWrong:
      return "check wrong";
    case ErrorReportFault::NoCheckLine:
      return "no check line";
    case ErrorReportFault::Malformed:
      return "malformed";
    case ErrorReportFault::TooLarge:
      return "too large";
  }
  return "?";
}

// Each line of the text with `tail` put before its LF.
std::string WithLineTails(const std::string& text, const std::string& tail) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += tail;
    out += c;
  }
  return out;
}

TEST(SevenPlusErrorReport, ReadsTheReportAsItArrivesInAnyForm) {
  std::string crOnly = kExampleReport;
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  struct Case {
    const char* What;
    std::string Text;
  };
  const Case cases[] = {
      {"as the classic decoder writes it", kExampleReport},
      {"CR LF ends, the CR left on each line", WithLineTails(kExampleReport, "\r")},
      {"blanks a mail program added", WithLineTails(kExampleReport, "   ")},
      {"a blank, a tab and two CRs at each end", WithLineTails(kExampleReport, " \t\r\r")},
      {"CR ends alone: one body line", crOnly},
      {"inside a mail, before /EX", "SP REQFIL < N0CALL\nD1 RANDOM.BIN\nHere is my report:\n\n" + kExampleReport +
                                        "73, Bob\n/EX\n"},
      {"a line of mail between the frame and the header",
       " go_text. RANDOM.ERR\nsaved by my decoder\n" + kExampleReport.substr(kExampleReport.find('\n') + 1)},
      {"the frame name in lower case", " go_text. random.err\n" + kExampleReport.substr(kExampleReport.find('\n') + 1)},
      {"no end frame after the check line", kExampleReport.substr(0, kExampleReport.rfind(" stop_text."))},
      {"lower-case hex, with its own check",
       Framed({"7PLUS error report: RANDOM.BIN 045 20000", "02", "008 fff", "04", "003 005 fff", "[5e2408ca]", "00"})},
      {"lines broken elsewhere and leading zeros",
       Framed({"7PLUS error report: RANDOM.BIN 0045 20000", "2 8", "FFF 4 3", "0005", "FFF [05E2408CA] 00"})},
      {"the lines listed out of order and twice",
       Framed({"7PLUS error report: RANDOM.BIN 045 20000", "04", "005 003 005 FFF 02 008 FFF", "[5E2408CA]", "00"})},
      {"blanks between the header fields",
       Framed({"7PLUS error report: RANDOM.BIN  045   20000", "02", "008 FFF", "04", "003 005 FFF", "[5E2408CA]", "00"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FoundErrorReports found = Find(c.Text);
    ASSERT_EQ(found.Reports.size(), 1u);
    EXPECT_FALSE(found.MoreThanRead);
    const SevenPlusErrorReport& report = found.Reports[0];
    EXPECT_STREQ(FaultName(report.Fault), "none");
    EXPECT_EQ(report.Name, "RANDOM.BIN");
    EXPECT_EQ(report.LongName, "");
    EXPECT_EQ(report.LinesPerPart, 69u);
    EXPECT_EQ(report.Size, 20000u);
    EXPECT_EQ(report.Date, 0x5E2408CAu);
    EXPECT_EQ(Shown(report.Lost), "2:8 4:3,5");
  }
}

TEST(SevenPlusErrorReport, ReadsTheOptionalFields) {
  struct Case {
    const char* What;
    std::vector<std::string> Lines;
    const char* LongName;
    uint64_t Date;
    const char* Lost;
  };
  const Case cases[] = {
      {"no date: [0]", {"7PLUS error report: RANDOM.BIN 045 20000", "02", "008 FFF", "[0]", "00"}, "", 0, "2:8"},
      {"no date word at all (a joined report)", {"7PLUS error report: RANDOM.BIN 045 20000", "02", "008 FFF", "00"},
       "", 0, "2:8"},
      {"nothing lost", {"7PLUS error report: RANDOM.BIN 045 20000", "[5E2408CA]", "00"}, "", 0x5E2408CA, ""},
      {"a 12-digit date", {"7PLUS error report: RANDOM.BIN 045 20000", "02", "008 FFF", "[FE005E2408CA]", "00"}, "",
       0xFE005E2408CAu, "2:8"},
      {"a long name with blanks",
       {"7PLUS error report: RANDOM.BIN 045 /Random Data File.bin/ 20000", "02", "008 FFF", "[5E2408CA]", "00"},
       "Random Data File.bin", 0x5E2408CA, "2:8"},
      {"a header longer than 79 characters (the check's pieces)",
       {"7PLUS error report: RANDOM.BIN 045 /A long name of the original file, forty-nine ch/ 20000", "02",
        "008 FFF", "[5E2408CA]", "00"},
       "A long name of the original file, forty-nine ch", 0x5E2408CA, "2:8"},
      {"18 lines of a part, FFF on a line of its own",
       {"7PLUS error report: RANDOM.BIN 045 20000", "01",
        "000 001 002 003 004 005 006 007 008 009 00A 00B 00C 00D 00E 00F 010 011", "FFF", "[5E2408CA]", "00"},
       "", 0x5E2408CA, "1:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"},
      {"what follows the date word is passed over",
       {"7PLUS error report: RANDOM.BIN 045 20000", "02", "008 FFF", "[5E2408CA]", "03 009 FFF", "00"}, "",
       0x5E2408CA, "2:8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FoundErrorReports found = Find(Framed(c.Lines));
    ASSERT_EQ(found.Reports.size(), 1u);
    const SevenPlusErrorReport& report = found.Reports[0];
    EXPECT_STREQ(FaultName(report.Fault), "none");
    EXPECT_EQ(report.LongName, c.LongName);
    EXPECT_EQ(report.Size, 20000u);
    EXPECT_EQ(report.Date, c.Date);
    EXPECT_EQ(Shown(report.Lost), c.Lost);
  }
}

TEST(SevenPlusErrorReport, TheCheckCountsLinesAsClassicDecodersReadThem) {
  // A line of 80 or more characters is read in pieces of 79 and a line end: its
  // 80th character never counts, the 79th and 81st do.
  const std::string header = "7PLUS error report: RANDOM.BIN 045 /" + std::string(54, 'x') + "/ 20000";
  ASSERT_EQ(header.size(), 97u);
  const std::vector<std::string> rest = {"02", "008 FFF", "[5E2408CA]", "00"};
  std::vector<std::string> checked = {header};
  checked.insert(checked.end(), rest.begin(), rest.end());
  const std::string checkLine = CheckLine(checked);
  const auto fault = [&](size_t changed) {
    std::vector<std::string> body = {" go_text. RANDOM.ERR", header};
    if (changed < header.size()) body[1][changed] = 'y';
    body.insert(body.end(), rest.begin(), rest.end());
    body.push_back(checkLine);
    return FindSevenPlusErrorReports(body).Reports.at(0).Fault;
  };
  EXPECT_EQ(fault(header.size()), ErrorReportFault::None);
  EXPECT_EQ(fault(79), ErrorReportFault::None) << "the 80th character is the piece's line end";
  EXPECT_EQ(fault(78), ErrorReportFault::CheckWrong);
  EXPECT_EQ(fault(80), ErrorReportFault::CheckWrong);
}

TEST(SevenPlusErrorReport, TellsWhyAReportCannotBeUsed) {
  const std::string header = "7PLUS error report: RANDOM.BIN 045 20000";
  const std::vector<std::string> tail = {"[5E2408CA]", "00"};
  const auto with = [&](std::vector<std::string> lines) {
    std::vector<std::string> all = {header};
    all.insert(all.end(), lines.begin(), lines.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return Framed(all);
  };
  std::string tooLarge;
  {
    std::vector<std::string> lines = {header};
    for (int k = 0; k < 300; ++k) {
      lines.push_back("01");
      std::string line;
      for (int n = 0; n < 450; ++n) line += "000 ";
      lines.push_back(line + "FFF");
    }
    lines.insert(lines.end(), tail.begin(), tail.end());
    tooLarge = Framed(lines);
  }
  std::string damaged = kExampleReport;
  damaged.replace(damaged.find("003 005"), 7, "003 006");
  struct Case {
    const char* What;
    std::string Text;
    ErrorReportFault Fault;
  };
  const Case cases[] = {
      {"a line changed on its way", damaged, ErrorReportFault::CheckWrong},
      {"the check line lower-case", WithLineTails(kExampleReport, "").replace(kExampleReport.find("CRC"), 3, "crc"),
       ErrorReportFault::NoCheckLine},
      {"a check of three digits", Framed(kExample).replace(Framed(kExample).find("CRC ") + 4, 1, ""),
       ErrorReportFault::CheckWrong},
      {"the check line lost", std::string(kExampleReport).erase(kExampleReport.find("CRC"), 9),
       ErrorReportFault::NoCheckLine},
      {"the body ends in the middle", kExampleReport.substr(0, kExampleReport.find("04")), ErrorReportFault::NoCheckLine},
      {"a frame without a header", " go_text. RANDOM.ERR\n02\n008 FFF\n stop_text.\n", ErrorReportFault::Malformed},
      {"a header of another kind", Framed({"7PLUS error rapport: RANDOM.BIN 045 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"no lines a part", Framed({"7PLUS error report: RANDOM.BIN 000 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"513 lines a part", Framed({"7PLUS error report: RANDOM.BIN 201 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"lines a part not hex", Framed({"7PLUS error report: RANDOM.BIN 04G 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a size of 0", Framed({"7PLUS error report: RANDOM.BIN 045 0", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a size in hex", Framed({"7PLUS error report: RANDOM.BIN 045 4E20", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"no size", Framed({"7PLUS error report: RANDOM.BIN 045", "[5E2408CA]", "00"}), ErrorReportFault::Malformed},
      {"a word after the size", Framed({"7PLUS error report: RANDOM.BIN 045 20000 x", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a name of 13 characters", Framed({"7PLUS error report: RANDOMXX.BINS 045 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a control byte in the name", Framed({"7PLUS error report: RAN\x01OM.BIN 045 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a long name without its end", Framed({"7PLUS error report: RANDOM.BIN 045 /Random 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a long name of 61 characters",
       Framed({"7PLUS error report: RANDOM.BIN 045 /" + std::string(61, 'n') + "/ 20000", "[5E2408CA]", "00"}),
       ErrorReportFault::Malformed},
      {"a word that is not hex", with({"02", "00G FFF"}), ErrorReportFault::Malformed},
      {"line 512", with({"02", "200 FFF"}), ErrorReportFault::Malformed},
      {"part 256", with({"100", "001 FFF"}), ErrorReportFault::Malformed},
      {"a date word among the lines", with({"02", "008 [5E2408CA] FFF"}), ErrorReportFault::Malformed},
      {"a date word without its end", Framed({header, "02", "008 FFF", "[5E2408CA", "00"}),
       ErrorReportFault::Malformed},
      {"an empty date word", Framed({header, "02", "008 FFF", "[]", "00"}), ErrorReportFault::Malformed},
      {"a date of 17 digits", Framed({header, "02", "008 FFF", "[1FE005E2408CA0000]", "00"}),
       ErrorReportFault::Malformed},
      {"a list that never ends", Framed({header, "02", "008 FFF", "03", "009"}), ErrorReportFault::Malformed},
      {"more words than any report holds", tooLarge, ErrorReportFault::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FoundErrorReports found = Find(c.Text);
    ASSERT_EQ(found.Reports.size(), 1u);
    EXPECT_STREQ(FaultName(found.Reports[0].Fault), FaultName(c.Fault));
  }
}

TEST(SevenPlusErrorReport, FindsEveryReportOfABody) {
  const std::string second = Framed({"7PLUS error report: OTHER.ZIP 08A 9000", "01", "00A FFF", "[5E2408CB]", "00"});
  const std::string correction = " go_text. RANDOM.COR\n" + kExampleReport.substr(kExampleReport.find('\n') + 1);
  struct Case {
    const char* What;
    std::string Text;
    std::vector<std::string> Reports;  // name and fault of each
  };
  const Case cases[] = {
      {"two reports", kExampleReport + "and the other one:\n" + second, {"RANDOM.BIN none", "OTHER.ZIP none"}},
      {"a frame of another kind is no report", correction + second, {"OTHER.ZIP none"}},
      {"a report cut short by the next frame",
       kExampleReport.substr(0, kExampleReport.find("CRC")) + second,
       {"RANDOM.BIN no check line", "OTHER.ZIP none"}},
      {"text with no report", "D1 RANDOM.BIN\n7PLUS error report: RANDOM.BIN 045 20000\n/EX\n", {}},
      {"an empty body", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FoundErrorReports found = Find(c.Text);
    std::vector<std::string> seen;
    for (const SevenPlusErrorReport& report : found.Reports) seen.push_back(report.Name + " " + FaultName(report.Fault));
    EXPECT_EQ(seen, c.Reports);
  }
}

TEST(SevenPlusErrorReport, ReadsAtMostSixteenReports) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += kExampleReport;
  const FoundErrorReports found = Find(text);
  EXPECT_EQ(found.Reports.size(), kMostErrorReports);
  EXPECT_TRUE(found.MoreThanRead);
  const FoundErrorReports sixteen = Find(text.substr(0, 16 * kExampleReport.size()));
  EXPECT_EQ(sixteen.Reports.size(), kMostErrorReports);
  EXPECT_FALSE(sixteen.MoreThanRead);
}

TEST(SevenPlusErrorReport, HostileBodiesEndInAFault) {
  // A million lines in a frame that never ends; binary junk after a frame line;
  // a header line of 64 KB.
  std::vector<std::string> million = {" go_text. RANDOM.ERR", "7PLUS error report: RANDOM.BIN 045 20000"};
  million.resize(1000002, "01 000 001 FFF");
  std::vector<std::string> junk = BodyLines(" go_text. X.ERR\n7PLUS error report: X 1 1\n" + RandomBytes(200000, 3));
  std::vector<std::string> wide = {" go_text. X.ERR", "7PLUS error report: " + std::string(65536, 'A'), "CRC 0000"};
  struct Case {
    const char* What;
    const std::vector<std::string>& Lines;
    ErrorReportFault Fault;
  };
  const Case cases[] = {
      {"a million lines", million, ErrorReportFault::NoCheckLine},
      {"binary junk", junk, ErrorReportFault::NoCheckLine},
      {"a header of 64 KB", wide, ErrorReportFault::CheckWrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FoundErrorReports found = FindSevenPlusErrorReports(c.Lines);
    ASSERT_EQ(found.Reports.size(), 1u);
    EXPECT_STREQ(FaultName(found.Reports[0].Fault), FaultName(c.Fault));
  }
}

}  // namespace
}  // namespace orvatrix
