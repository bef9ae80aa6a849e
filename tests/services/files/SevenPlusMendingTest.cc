// SPDX-License-Identifier: GPL-3.0-or-later
// Mending a 7plus reply from end to end: the parts lose lines on their way, the
// requester's decoder (the tests' own, as the classic one does it) writes its
// error report, the server reads it and writes the correction, and the
// requester's decoder rebuilds the file from its copy and the correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/files/SevenPlusCorrection.h"
#include "services/files/SevenPlusErrorReport.h"
#include "services/files/SevenPlusMendingTesting.h"
#include "services/files/SevenPlusParts.h"
#include "support/SevenPlusDecoder.h"
#include "support/SevenPlusMending.h"

namespace orvatrix {
namespace {

using filetests::ArrivedAfter;
using filetests::BodyLines;
using filetests::Damaged;
using filetests::FooterLost;
using filetests::InAMail;
using filetests::Loss;
using filetests::Lost;
using filetests::LostRun;
using filetests::PartLost;
using filetests::EncodedParts;
using filetests::kExampleReport;
using filetests::Shown;
using testing::ApplySevenPlusCorrections;
using testing::CorrectionApplied;
using testing::DecodeSevenPlusCopy;
using testing::RandomBytes;
using testing::SevenPlusCopy;
using testing::SevenPlusErrorReportText;

constexpr uint32_t kDate = 0x5E2408CA;

// The file and the reply it went out in.
struct Sent {
  std::string Bytes;
  SevenPlusFile File;
  SevenPlusOriginal Original;
  SevenPlusBytesAt Read;

  Sent(size_t size, uint32_t linesPerPart, unsigned seed)
      : Bytes(RandomBytes(size, seed)),
        File{SevenPlusDosName("random.bin"), kDate, *SevenPlusLayoutFor(size, linesPerPart)},
        Original{File.Name, size, kDate},
        Read([this](uint64_t offset, size_t count, unsigned char* into) {
          std::memcpy(into, Bytes.data() + offset, count);
        }) {}
  Sent(const Sent&) = delete;

  // The reply as it arrived after `losses`.
  std::string Arrived(const std::vector<Loss>& losses) const { return ArrivedAfter(EncodedParts(File, Bytes), losses); }
};

// The report in a mail that ends with /EX, as a message body carries it.
std::string InAMailToTheEnd(const std::string& report) { return InAMail(report) + "/EX\r\n"; }

// The correction files as the messages of a reply carry them.
std::string CorrectionMessages(const SevenPlusCorrectionPlan& plan, const SevenPlusBytesAt& read) {
  std::string text;
  for (size_t file = 0; file < plan.Files.size(); ++file) {
    text += "Split # " + std::to_string(file + 1) + " > D1 RANDOM.BIN\r\n";
    for (const std::string& line : SevenPlusCorrectionFileLines(plan, file, read)) text += line + "\r\n";
  }
  return text;
}

TEST(SevenPlusMending, TheDecoderWritesTheReportOfTheExample) {
  const Sent sent(20000, 69, 25);
  const SevenPlusCopy copy = DecodeSevenPlusCopy(sent.Arrived({Lost(2, 8), Lost(4, 3), Lost(4, 5)}));
  ASSERT_EQ(copy.Stopped, "");
  EXPECT_EQ(SevenPlusErrorReportText(copy), kExampleReport);
}

TEST(SevenPlusMending, LostAndDamagedLinesComeBackByteForByte) {
  std::vector<Loss> everyLine;
  for (uint32_t part = 1; part <= 5; ++part) everyLine.push_back(LostRun(part, 0, part == 5 ? 46 : 68));
  std::vector<Loss> fourteenParts = {Lost(49, 3)};
  for (uint32_t part = 5; part <= 18; ++part) fourteenParts.push_back(LostRun(part, 0, 9));
  struct Case {
    const char* What;
    size_t Size;
    uint32_t LinesPerPart;
    std::vector<Loss> Losses;
    bool ListMissingParts;
    const char* Listed;  // "" when only the count is checked
    size_t ListedCount;
    uint32_t Repaired;
    CorrectionBudget Budget;
    size_t Files;
  };
  const CorrectionBudget tenKb{9940, 9940, 0};
  const Case cases[] = {
      {"three lines lost, as in the example", 20000, 69, {Lost(2, 8), Lost(4, 3), Lost(4, 5)}, false,
       "2:8 4:3,5", 3, 0, tenKb, 1},
      {"one character damaged: mended by the decoder, not listed", 20000, 69, {Damaged(3, 10, 1), Lost(1, 0)}, false,
       "1:0", 1, 1, tenKb, 1},
      {"three characters damaged: listed", 20000, 69, {Damaged(3, 10, 3)}, false, "3:10", 1, 0, tenKb, 1},
      {"the last line of the last part", 20000, 69, {Lost(5, 46)}, false, "5:46", 1, 0, tenKb, 1},
      {"a part ending early, its footer lost", 20000, 69, {LostRun(3, 60, 68), FooterLost(3)}, false,
       "3:60,61,62,63,64,65,66,67,68", 9, 0, tenKb, 1},
      {"a whole part missing", 20000, 69, {PartLost(2)}, true, "", 69, 0, tenKb, 1},
      {"the first and the last part missing", 20000, 69, {PartLost(1), PartLost(5)}, true, "", 116, 0, tenKb, 1},
      {"18 lines of a part: FFF on a line of its own", 20000, 69, {LostRun(1, 0, 17)}, false, "", 18, 0, tenKb, 1},
      {"every code line: a set of three", 20000, 69, everyLine, false, "", 323, 0, tenKb, 3},
      {"every code line, a greeting first and a trailer last", 20000, 69, everyLine, false, "", 323, 0,
       {5000, 6000, 900}, 5},
      {"a file of one part", 1000, 138, {Lost(1, 0), Lost(1, 16)}, false, "1:0,16", 2, 0, tenKb, 1},
      {"49 parts, the set cut inside a part", 30000, 10, fourteenParts, false, "", 141, 0, {2000, 2000, 0}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const Sent sent(c.Size, c.LinesPerPart, 31);
    SevenPlusCopy copy = DecodeSevenPlusCopy(sent.Arrived(c.Losses), c.ListMissingParts);
    ASSERT_EQ(copy.Stopped, "");
    EXPECT_EQ(copy.Repaired, c.Repaired);
    ASSERT_EQ(copy.Lacking(), c.ListedCount);
    const std::string reportText = SevenPlusErrorReportText(copy);

    const std::vector<std::string> body = BodyLines(InAMailToTheEnd(reportText));
    const FoundErrorReports found = FindSevenPlusErrorReports(body);
    ASSERT_EQ(found.Reports.size(), 1u);
    const SevenPlusErrorReport& report = found.Reports[0];
    ASSERT_EQ(report.Fault, ErrorReportFault::None);
    if (*c.Listed) {
      EXPECT_EQ(Shown(report.Lost), c.Listed);
    }
    ASSERT_EQ(CheckReportAgainst(report, sent.Original), CorrectionRefusal::None);
    const std::vector<SevenPlusCorrectionOrder> orders = JoinReports(found.Reports);
    ASSERT_EQ(orders.size(), 1u);
    const std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(sent.Original, orders[0], c.Budget);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->Files.size(), c.Files);

    uint32_t taken = 0;
    for (const CorrectionApplied& applied : ApplySevenPlusCorrections(copy, CorrectionMessages(*plan, sent.Read))) {
      EXPECT_EQ(applied.Refused, "");
      taken += applied.Taken;
    }
    EXPECT_EQ(taken, c.ListedCount);
    EXPECT_EQ(copy.Lacking(), 0u);
    EXPECT_TRUE(copy.File() == sent.Bytes) << "the file is rebuilt byte for byte";
  }
}

TEST(SevenPlusMending, OneCorrectionMendsTheCopiesOfTwoRequesters) {
  const Sent sent(20000, 69, 25);
  SevenPlusCopy first = DecodeSevenPlusCopy(sent.Arrived({Lost(2, 8), Lost(4, 3), Lost(4, 5)}));
  SevenPlusCopy second = DecodeSevenPlusCopy(sent.Arrived({Lost(3, 10), Lost(5, 46)}));
  const std::vector<std::string> body =
      BodyLines(InAMailToTheEnd(SevenPlusErrorReportText(first)) + InAMailToTheEnd(SevenPlusErrorReportText(second)));
  const FoundErrorReports found = FindSevenPlusErrorReports(body);
  ASSERT_EQ(found.Reports.size(), 2u);
  const std::vector<SevenPlusCorrectionOrder> orders = JoinReports(found.Reports);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(Shown(orders[0].Lines), "2:8 3:10 4:3,5 5:46");
  const std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(sent.Original, orders[0], {9940, 9940, 0});
  ASSERT_TRUE(plan.has_value());
  const std::string correction = CorrectionMessages(*plan, sent.Read);
  for (SevenPlusCopy* copy : {&first, &second}) {
    const std::vector<CorrectionApplied> applied = ApplySevenPlusCorrections(*copy, correction);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].Refused, "");
    EXPECT_TRUE(copy->File() == sent.Bytes);
  }
  EXPECT_EQ(ApplySevenPlusCorrections(first, correction).at(0).Taken, 0u) << "a decoder takes only lines it lacks";
}

TEST(SevenPlusMending, TheDecoderStopsWithoutAReport) {
  const Sent sent(20000, 69, 25);
  std::string damagedHeader = sent.Arrived({});
  damagedHeader[damagedHeader.find(" go_7+. 003") + 20] ^= 1;
  struct Case {
    const char* What;
    std::string Arrived;
    const char* Stopped;
  };
  const Case cases[] = {
      {"a part missing", sent.Arrived({PartLost(3)}), "You must have all parts to be able to decode!"},
      {"a header damaged", damagedHeader, "a header is damaged: it fails its check at 66"},
      {"no part at all", "Hello\r\n/EX\r\n", "no 7plus part found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(DecodeSevenPlusCopy(c.Arrived).Stopped, c.Stopped);
  }
}

// The correction of the example with one change, its check line made anew
// when `checkAnew`.
std::string Changed(const std::string& correction, const std::string& from, const std::string& to, bool checkAnew) {
  std::string text = correction;
  text.replace(text.find(from), from.size(), to);
  if (!checkAnew) return text;
  const std::vector<std::string_view> lines = testing::SevenPlusTextLines(text);
  size_t header = 0, end = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].substr(0, 17) == "7PLUS correction:") header = k;
    if (lines[k] == " P00:") end = k;
  }
  char check[16];
  std::snprintf(check, sizeof check, "CRC %04X",
                testing::TestSevenPlusTextCheck(std::vector<std::string_view>(
                    lines.begin() + static_cast<std::ptrdiff_t>(header), lines.begin() + static_cast<std::ptrdiff_t>(end) + 1)));
  const size_t at = text.find("CRC ");
  return text.replace(at, 8, check);
}

TEST(SevenPlusMending, TheDecoderHoldsACorrectionToItsRules) {
  const Sent sent(20000, 69, 25);
  const std::string arrived = sent.Arrived({Lost(2, 8), Lost(4, 3), Lost(4, 5)});
  const SevenPlusCorrectionOrder order{69, {{2, {8}}, {4, {3, 5}}}};
  const std::string correction = CorrectionMessages(*PlanSevenPlusCorrection(sent.Original, order, {9940, 9940, 0}), sent.Read);
  SevenPlusOriginal changed = sent.Original;
  changed.DosDate = kDate + 1;
  const std::string laterDate = CorrectionMessages(*PlanSevenPlusCorrection(changed, order, {9940, 9940, 0}), sent.Read);
  const size_t firstCode = correction.find(" L008:\r\n") + 8;
  const std::string codeLine = correction.substr(firstCode, 69);
  std::string damagedCode = codeLine;
  damagedCode[3] = damagedCode[3] == '!' ? '"' : '!';
  damagedCode[40] = damagedCode[40] == '!' ? '"' : '!';
  struct Case {
    const char* What;
    std::string Correction;
    const char* Refused;
    uint32_t Taken;
  };
  const Case cases[] = {
      {"as written", correction, "", 3},
      {"a character changed: the check fails", Changed(correction, codeLine, damagedCode, false), "is corrupted", 0},
      {"no check line", Changed(correction, "CRC ", "Crc ", false), "no check line", 0},
      {"another date", laterDate, "WARNING! The timestamps differ!", 0},
      {"another name", Changed(correction, "RANDOM.BIN 20000", "RANDOM.BIT 20000", true),
       "do not refer to the same original file", 0},
      {"another size", Changed(correction, "RANDOM.BIN 20000", "RANDOM.BIN 20001", true),
       "do not refer to the same original file", 0},
      {"the name in lower case", Changed(correction, "RANDOM.BIN 20000", "random.bin 20000", true), "", 3},
      {"no size", Changed(correction, "RANDOM.BIN 20000", "RANDOM.BIN 0", true), "", 3},
      {"no date", Changed(correction, " [5E2408CA]", "", true), "", 3},
      // The code line is read as the next L line, and the P line after it as
      // that L line's code line: the lines of part 4 go to part 2, which has them.
      {"a line between an L line and its code line", Changed(correction, " L008:\r\n", " L008:\r\n73\r\n", true), "",
       0},
      {"a code line under another line's number", Changed(correction, " L003:", " L004:", true), "", 2},
      {"lines before the header and after the end",
       "From N0CALL\r\n" + correction + "73 de the server\r\n/EX\r\n", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SevenPlusCopy copy = DecodeSevenPlusCopy(arrived);
    const std::vector<CorrectionApplied> applied = ApplySevenPlusCorrections(copy, c.Correction);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].Refused, c.Refused);
    EXPECT_EQ(applied[0].Taken, c.Taken);
    EXPECT_EQ(copy.Lacking(), 3u - c.Taken);
  }
}

}  // namespace
}  // namespace orvatrix
