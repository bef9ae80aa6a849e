// SPDX-License-Identifier: GPL-3.0-or-later
// Answering 7plus error reports as whole runs: a binary file goes out as
// 7plus, lines of the reply are lost or damaged on the way, the requester's
// decoder (the tests' own, as the classic one does it) writes its error report,
// the requester sends it back in the body of the same request, and decodes the
// correction of the reply over its copy: the file comes back byte for byte.
// Reports that do not fit the file as it stands are refused, saying why.
#include "services/files/CorrectionReply.h"

#include <cstdio>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "SevenPlusParts.h"
#include "SevenPlusMendingTesting.h"
#include "support/SevenPlusDecoder.h"
#include "support/SevenPlusMending.h"

namespace orvatrix::filetests {
namespace {

using testing::ApplySevenPlusCorrections;
using testing::CorrectionApplied;
using testing::DecodeSevenPlus;
using testing::DecodeSevenPlusCopy;
using testing::DecodedSevenPlus;
using testing::RandomBytes;
using testing::SevenPlusCopy;
using testing::SevenPlusErrorReportText;

// The file's modification time: 2020-05-17 10:20:30, `seconds` later.
void SetExampleTime(Scratch& scratch, const std::string& path, int seconds = 0) {
  SetModified(scratch, path, 2020, 5, 17, 10, 20, 30 + seconds);
}

// The lines of a message body that carries `text` (lines ended by CR LF).
std::vector<std::string> Body(const std::string& text) { return SplitCrlf(text); }

// The server and the file of the format's example: 20000 bytes that go, at a
// part size of 5000 without greeting, in 5 parts of 69 code lines.
struct Server {
  Scratch TheScratch;
  std::string Bytes = RandomBytes(20000, 25);

  explicit Server(const std::string& partSize = "5000") {
    WriteStandardSetup(TheScratch, partSize);
    TheScratch.Write("FILES/RANDOM.BIN", Bytes);
    SetExampleTime(TheScratch, "FILES/RANDOM.BIN");
  }
  std::string Whole() { return ReplyTo(TheScratch, "GET D1 RANDOM.BIN"); }
  std::string Answer(const std::string& mail, const std::string& subject = "GET D1 RANDOM.BIN") {
    return ReplyTo(TheScratch, subject, Body(mail));
  }
  std::string Outcome() { return LoggedOutcomes(TheScratch).back(); }
};

// The lines of `text` that are 7plus code lines, header or footer lines:
// 69 characters each.
size_t SevenPlusLines(const std::string& text) {
  size_t count = 0;
  for (const std::string& line : SplitCrlf(text)) count += line.size() == 69 ? 1 : 0;
  return count;
}

TEST(CorrectionReply, LostAndDamagedLinesComeBackByteForByteAsWholeRuns) {
  std::vector<Loss> nearlyAll;
  for (uint32_t part = 1; part <= 5; ++part) nearlyAll.push_back(LostRun(part, 0, part == 5 ? 40 : 66));
  struct Case {
    const char* What;
    std::vector<Loss> Losses;
    bool ListMissingParts = false;
    const char* PartSize = "5000";
    bool Greeting = false;
    bool TwoRequesters = false;  // a second copy, with other lines lost, reports too
    bool CrLineEnds = false;     // the requester's mail ends its lines with CR alone
    size_t Messages = 1;         // of the correction reply
    bool WholeFile = false;      // answered with the whole file instead
  };
  const std::vector<Case> cases = {
      {"three lines in two parts, as in the format's example", {Lost(2, 8), Lost(4, 3), Lost(4, 5)}},
      {"a line damaged beyond repair, one repaired, one lost", {Damaged(3, 10, 3), Damaged(1, 4, 1), Lost(5, 46)}},
      {"a part that ends early, its footer lost", {LostRun(3, 60, 68), FooterLost(3)}},
      {"a whole part missing (the decoder's -sysop)", {PartLost(2)}, true, "5000", false, false, false, 2},
      {"the last line of the last part", {Lost(5, 46)}},
      {"150 lines: a set of three correction files", {LostRun(1, 0, 49), LostRun(3, 0, 49), LostRun(5, 0, 46), Lost(4, 9),
                                                     Lost(4, 10), Lost(4, 11)},
       false, "5000", false, false, false, 3},
      {"a greeted requester at a part size of 2000", {Lost(1, 0), LostRun(6, 3, 9), Lost(13, 1)}, false, "2000", true},
      {"two requesters' reports in one body", {Lost(2, 8), Lost(4, 3)}, false, "5000", false, true},
      {"the report in a mail with CR line ends", {Lost(2, 8)}, false, "5000", false, false, true},
      {"309 of 323 lines: the whole file instead", nearlyAll, false, "5000", false, false, false, 5, true},
  };
  std::printf("%-55s %5s %6s %10s %8s %8s %11s %6s\n", "case", "lost", "report", "correction", "messages", "rebuilt",
              "whole again", "saved");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Server server(c.PartSize);
    if (c.Greeting) server.TheScratch.SetCallbook({{"N0CALL", "ALICE"}});
    const std::string whole = server.Whole();
    SevenPlusCopy copy = DecodeSevenPlusCopy(ArrivedAfter(whole, c.Losses), c.ListMissingParts);
    ASSERT_EQ(copy.Stopped, "");
    const uint64_t lost = copy.Lacking();
    ASSERT_GT(lost, 0u);
    std::string report = SevenPlusErrorReportText(copy);
    std::string mail = InAMail(report);
    std::vector<SevenPlusCopy> copies = {copy};
    if (c.TwoRequesters) {
      copies.push_back(DecodeSevenPlusCopy(ArrivedAfter(whole, {Lost(3, 10), Lost(5, 46)})));
      report += SevenPlusErrorReportText(copies.back());
      mail += InAMail(SevenPlusErrorReportText(copies.back()));
    }
    if (c.CrLineEnds) {
      std::string crOnly;
      for (const char ch : mail) {
        if (ch != '\n') crOnly += ch;
      }
      mail = crOnly + "\r\n";
    }
    const std::string reply = server.Answer(mail);
    ASSERT_EQ(reply.rfind(kHeader + "\r\nAccepted > D1 RANDOM.BIN\r\n", 0), 0u) << reply.substr(0, 400);
    const size_t messages = MessageTexts(reply).size();
    EXPECT_EQ(messages, c.Messages);
    bool rebuilt = true;
    if (c.WholeFile) {
      EXPECT_EQ(server.Outcome(), "OK whole file for a report");
      EXPECT_EQ(reply, whole) << "the whole file, as the request without the report gets it";
      const DecodedSevenPlus decoded = DecodeSevenPlus(reply);
      rebuilt = decoded.Ok() && decoded.Bytes == server.Bytes;
    } else {
      const uint64_t lines = lost + (c.TwoRequesters ? 2 : 0);
      EXPECT_EQ(server.Outcome(), "OK correction of " + std::to_string(lines) + (lines == 1 ? " line" : " lines"));
      for (SevenPlusCopy& each : copies) {
        for (const CorrectionApplied& applied : ApplySevenPlusCorrections(each, reply)) {
          EXPECT_EQ(applied.Refused, "");
        }
        rebuilt = rebuilt && each.Lacking() == 0 && each.File() == server.Bytes;
      }
    }
    EXPECT_TRUE(rebuilt) << "the file is rebuilt byte for byte";
    std::printf("%-55s %5llu %6zu %10zu %8zu %8s %11zu %5.1f%%\n", c.What, static_cast<unsigned long long>(lost),
                report.size(), reply.size(), messages, rebuilt ? "equal" : "NOT", whole.size(),
                100.0 * (1.0 - static_cast<double>(reply.size()) / static_cast<double>(whole.size())));
  }
}

TEST(CorrectionReply, TheCorrectionIsCutToThePartSizeAndEndsLikeAFileReply) {
  Server server("2000");
  server.TheScratch.Write("SERVER/REQ1.TRL", "Files of D1\r\n");
  const std::string whole = server.Whole();
  SevenPlusCopy copy = DecodeSevenPlusCopy(ArrivedAfter(whole, {LostRun(2, 0, 24), LostRun(4, 0, 24)}));
  const std::string reply = server.Answer(InAMail(SevenPlusErrorReportText(copy)));
  const std::vector<std::string> messages = MessageTexts(reply);
  ASSERT_EQ(messages.size(), 3u);
  const std::vector<std::string> first = SplitCrlf(messages[0]);
  EXPECT_EQ(first.at(2),
            "7plus correction of 50 code lines: save its messages as random.cor, random.c01 and so on, and run 7plus on "
            "random.cor");
  EXPECT_EQ(first.at(3), " go_text. RANDOM.COR");
  EXPECT_EQ(SplitCrlf(messages[1]).at(1), "Split # 2 > D1 RANDOM.BIN");
  EXPECT_EQ(SplitCrlf(messages[1]).at(4), " go_text. RANDOM.COR");
  const std::vector<std::string> last = SplitCrlf(messages[2]);
  EXPECT_EQ(std::vector<std::string>(last.end() - 5, last.end()),
            (std::vector<std::string>{"Files of D1", "", kBanner, "", "/EX"}));
  for (const std::string& message : messages) {
    // What a message counts: its lines but the header, subject and
    // continuation lines, the greeting as 60, the trailer allowance in the last.
    size_t counted = 0;
    bool body = false;
    for (const std::string& line : SplitCrlf(message)) {
      if (line.rfind(" go_text.", 0) == 0) body = true;
      if (body) counted += line.size();
      if (line == " stop_text.") body = false;
    }
    EXPECT_LE(counted + (message == messages.back() ? 13 + 27 : 0) + (message == messages[0] ? first.at(2).size() : 0),
              2000u);
  }
  for (const CorrectionApplied& applied : ApplySevenPlusCorrections(copy, reply)) EXPECT_EQ(applied.Refused, "");
  EXPECT_TRUE(copy.File() == server.Bytes);
}

// The report with `from` replaced by `to` and, when `checkAnew`, its check
// line made to fit again.
std::string Changed(const std::string& report, const std::string& from, const std::string& to, bool checkAnew = true) {
  std::string text = report;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  if (!checkAnew) return text;
  const std::vector<std::string_view> lines = testing::SevenPlusTextLines(text);
  std::vector<std::string_view> checked;
  bool in = false;
  for (const std::string_view line : lines) {
    if (line.rfind("7PLUS error report:", 0) == 0) in = true;
    if (line.rfind("CRC ", 0) == 0) break;
    if (in) checked.push_back(line);
  }
  char check[16];
  std::snprintf(check, sizeof check, "CRC %04X", testing::TestSevenPlusTextCheck(checked));
  return text.replace(text.find("CRC "), 8, check);
}

TEST(CorrectionReply, RefusesAReportThatDoesNotFitTheFileAsItStands) {
  Server server;
  server.TheScratch.Write("FILES/OTHER.BIN", RandomBytes(20000, 26));
  server.TheScratch.Write("MORE/RANDOM.BIN", RandomBytes(19000, 27));
  const std::string whole = server.Whole();
  const std::string report = SevenPlusErrorReportText(DecodeSevenPlusCopy(ArrivedAfter(whole, {Lost(2, 8), Lost(4, 3)})));
  const std::string nothingLost = SevenPlusErrorReportText(DecodeSevenPlusCopy(whole));
  std::string seventeen;
  for (int k = 0; k < 17; ++k) seventeen += report;
  struct Case {
    const char* What;
    std::string Mail;
    std::string Subject = "GET D1 RANDOM.BIN";
    std::string Reason;
    std::string Outcome;
    bool Touch = false;  // the file changed after the reply went
  };
  const std::vector<Case> cases = {
      {"a report of another file", report, "GET D1 OTHER.BIN",
       "Is not the file of the 7plus error report, which is about RANDOM.BIN", "Report not for this file "},
      {"a file of the same name in another database", report, "GET D2 RANDOM.BIN",
       "Has 19000 bytes, not the 20000 of the 7plus error report: it is another file", "Report not for this file "},
      {"another size", Changed(report, "045 20000", "045 20001"), "GET D1 RANDOM.BIN",
       "Has 20000 bytes, not the 20001 of the 7plus error report: it is another file", "Report not for this file "},
      {"the file changed since the reply went", report, "GET D1 RANDOM.BIN",
       "Has changed since the 7plus parts of the error report were sent: its lines would spoil your copy",
       "Report of a changed file ", true},
      {"lines per part no encoder writes for the size: 323 parts", Changed(report, "045 20000", "001 20000"),
       "GET D1 RANDOM.BIN", "Cannot come in 7plus parts of 1 code lines, as the error report says",
       "Report not for this file "},
      {"a part past the last", Changed(report, "\n04\n", "\n06\n"), "GET D1 RANDOM.BIN",
       "Has fewer 7plus parts of 69 code lines than the error report lists", "Report not for this file "},
      {"a line past the last of its part", Changed(report, "\n04\n003", "\n05\n02F"), "GET D1 RANDOM.BIN",
       "Has fewer code lines in a 7plus part of 69 lines than the error report lists", "Report not for this file "},
      {"damaged on its way", Changed(report, "\n02\n008", "\n02\n009", false), "GET D1 RANDOM.BIN",
       "Comes with a 7plus error report damaged on its way: its CRC line does not fit its lines", "Report damaged "},
      {"its check line lost", Changed(report, "CRC ", "CRX ", false), "GET D1 RANDOM.BIN",
       "Comes with a 7plus error report that ends before its CRC line: lines of it are lost", "Report damaged "},
      {"a header without the size", Changed(report, "045 20000", "045"), "GET D1 RANDOM.BIN",
       "Comes with a 7plus error report that cannot be read: a line is not as 7plus writes it", "Report damaged "},
      {"binary junk in the frame", Changed(report, "\n04\n", std::string("\n\x01\xFF\x00\x7F\n", 6)),
       "GET D1 RANDOM.BIN", "Comes with a 7plus error report that cannot be read: a line is not as 7plus writes it",
       "Report damaged "},
      {"more reports than are read", seventeen, "GET D1 RANDOM.BIN",
       "Comes with more than 16 7plus error reports: send at most that many in one request", "Report damaged "},
      {"a report that lists no line", nothingLost, "D1 RANDOM.BIN",
       "Comes with a 7plus error report that lists no lost code line: your copy lacks nothing",
       "Report lists nothing "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Touch) SetExampleTime(server.TheScratch, "FILES/RANDOM.BIN", 4);
    const std::string reply = server.Answer(InAMail(c.Mail), c.Subject);
    if (c.Touch) SetExampleTime(server.TheScratch, "FILES/RANDOM.BIN");
    const std::string requested = c.Subject.substr(c.Subject.find("D"));
    EXPECT_EQ(SplitCrlf(reply),
              Lines({{kHeader, "Rejected > " + requested, "Sorry, we were unable to process your request because",
                      "The file you requested, " + requested, c.Reason,
                      "To have the whole file again, send GET " + requested + " without the error report"},
                     Ending()}));
    EXPECT_EQ(server.Outcome(), c.Outcome);
    EXPECT_EQ(SevenPlusLines(reply), 0u) << "no line of any file goes";
  }
}

TEST(CorrectionReply, AReportRightAfterTheSubjectOfAMessageWithoutRoutingLines) {
  Server server;
  SevenPlusCopy copy = DecodeSevenPlusCopy(ArrivedAfter(server.Whole(), {Lost(1, 0)}));
  // The report's frame line is the message's first body line.
  const std::string mail = InAMail(SevenPlusErrorReportText(copy));
  server.TheScratch.Write("REQFIL.OUT", "");
  server.TheScratch.Write("REQFIL.IN", Crlf(Lines({{"SP REQFIL < N0CALL ", "D1 RANDOM.BIN", ""},
                                                   Body(mail.substr(mail.find(" go_text."))), {"/EX"}})));
  ASSERT_EQ(server.TheScratch.Run(), 0);
  const std::string reply = server.TheScratch.Read("REQFIL.OUT");
  EXPECT_EQ(server.Outcome(), "OK correction of 1 line");
  ApplySevenPlusCorrections(copy, reply);
  EXPECT_TRUE(copy.File() == server.Bytes);
}

TEST(CorrectionReply, ACodeLineTheBbsWouldTakeForACommandIsNeverSent) {
  // Line 40 of the one part begins with /EX: the whole file is refused, and so
  // is a correction that would carry that line. The parts come from elsewhere,
  // cut as any encoder may cut them.
  Server server;
  const std::string bytes = RandomBytes(62 * 40, 8) + LineBytesBeginningWithEnd() + "\x01";
  server.TheScratch.Write("FILES/COMMAND.BIN", bytes);
  SetExampleTime(server.TheScratch, "FILES/COMMAND.BIN");
  const SevenPlusFile parts{SevenPlusDosName("COMMAND.BIN"), DosDateWord({2020, 5, 17, 10, 20, 30}),
                            *SevenPlusLayoutFor(bytes.size(), 69)};
  const std::string sent = EncodedParts(parts, bytes);
  const std::string refusal = "Cannot be carried by the BBS: a line of its 7plus parts would read as a BBS command";
  EXPECT_EQ(SplitCrlf(ReplyTo(server.TheScratch, "GET D1 COMMAND.BIN")).at(4), refusal);
  const std::string withCommand =
      server.Answer(InAMail(SevenPlusErrorReportText(DecodeSevenPlusCopy(ArrivedAfter(sent, {Lost(1, 40)})))),
                    "GET D1 COMMAND.BIN");
  EXPECT_EQ(SplitCrlf(withCommand).at(4), refusal);
  EXPECT_EQ(SevenPlusLines(withCommand), 0u);
  SevenPlusCopy copy = DecodeSevenPlusCopy(ArrivedAfter(sent, {Lost(1, 3)}));
  ApplySevenPlusCorrections(copy, server.Answer(InAMail(SevenPlusErrorReportText(copy)), "GET D1 COMMAND.BIN"));
  EXPECT_TRUE(copy.File() == bytes) << "a correction without that line goes";
}

TEST(CorrectionReply, ABodyWithoutAReportChangesNothing) {
  Server server;
  const std::string whole = server.Whole();
  const std::vector<std::string> bodies[] = {
      {"Thanks for the files", "73"},
      {std::string("\x01\xFF\xFE junk \x00\x1A", 12), std::string(3000, '\xB0')},
      {"go_text. RANDOM.ERR", "the frame line lost its leading blank"},
      {" go_text. RANDOM.COR", "a frame of another kind"},
  };
  for (const std::vector<std::string>& body : bodies) {
    SCOPED_TRACE(body.at(0));
    EXPECT_EQ(ReplyTo(server.TheScratch, "GET D1 RANDOM.BIN", body), whole);
    EXPECT_EQ(server.Outcome(), "OK");
  }
}

TEST(CorrectionReply, AFileOverTheSizeLimitIsHeldToTheCorrection) {
  Server server;
  const std::string report =
      SevenPlusErrorReportText(DecodeSevenPlusCopy(ArrivedAfter(server.Whole(), {Lost(2, 8)})));
  // 19 KB of limit: the whole file is too large now, its correction is not.
  server.TheScratch.WriteSetup(StandardSetup("5000", "19000"));
  EXPECT_EQ(SplitCrlf(server.Whole()).at(1), "Rejected > D1 RANDOM.BIN");
  EXPECT_EQ(SplitCrlf(server.Answer(InAMail(report))).at(1), "Accepted > D1 RANDOM.BIN");
  EXPECT_EQ(server.Outcome(), "OK correction of 1 line");
}

}  // namespace
}  // namespace orvatrix::filetests
