// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusCorrection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/files/SevenPlusParts.h"
#include "support/SevenPlusDecoder.h"
#include "support/SevenPlusMending.h"

namespace orvatrix {
namespace {

using filetests::EncodedParts;
using testing::RandomBytes;

constexpr uint32_t kExampleDate = 0x5E2408CA;

// The file of the format's example: 20000 bytes, sent in 5 parts of 69 lines.
struct Example {
  std::string Bytes = RandomBytes(20000, 25);
  SevenPlusOriginal Original{SevenPlusDosName("random.bin"), 20000, kExampleDate};
  SevenPlusBytesAt Read = [this](uint64_t offset, size_t count, unsigned char* into) {
    ASSERT_LE(offset + count, Bytes.size());
    std::memcpy(into, Bytes.data() + offset, count);
  };
};

SevenPlusErrorReport ExampleReport() {
  SevenPlusErrorReport report;
  report.Name = "RANDOM.BIN";
  report.LinesPerPart = 69;
  report.Size = 20000;
  report.Date = kExampleDate;
  report.Lost = {{2, {8}}, {4, {3, 5}}};
  return report;
}

const char* RefusalName(CorrectionRefusal refusal) {
  switch (refusal) {
    case CorrectionRefusal::None:
      return "none";
    case CorrectionRefusal::OtherName:
      return "another name";
    case CorrectionRefusal::OtherSize:
      return "another size";
    case CorrectionRefusal::OtherDate:
      return "another date";
    case CorrectionRefusal::ImpossibleLinesPerPart:
      return "impossible lines per part";
    case CorrectionRefusal::PartOutside:
      return "part outside";
    case CorrectionRefusal::LineOutside:
      return "line outside";
  }
  return "?";
}

TEST(SevenPlusCorrection, ChecksTheReportAgainstTheFileAsItStands) {
  // 20000 bytes are 323 code lines: at 69 a part, 4 parts of 69 and one of 47.
  struct Case {
    const char* What;
    void (*Change)(SevenPlusErrorReport&);
    CorrectionRefusal Refusal;
  };
  const Case cases[] = {
      {"the report as written", [](SevenPlusErrorReport&) {}, CorrectionRefusal::None},
      {"the name in lower case", [](SevenPlusErrorReport& r) { r.Name = "random.bin"; }, CorrectionRefusal::None},
      {"another name", [](SevenPlusErrorReport& r) { r.Name = "RANDOM.BIT"; }, CorrectionRefusal::OtherName},
      {"the base name alone", [](SevenPlusErrorReport& r) { r.Name = "RANDOM"; }, CorrectionRefusal::OtherName},
      {"another size", [](SevenPlusErrorReport& r) { r.Size = 20001; }, CorrectionRefusal::OtherSize},
      {"another date: the file changed", [](SevenPlusErrorReport& r) { r.Date = kExampleDate + 1; },
       CorrectionRefusal::OtherDate},
      {"no date", [](SevenPlusErrorReport& r) { r.Date = 0; }, CorrectionRefusal::None},
      {"the date with 16 garbage bits above", [](SevenPlusErrorReport& r) { r.Date = 0xFE0000000000u | kExampleDate; },
       CorrectionRefusal::None},
      {"another date with garbage above", [](SevenPlusErrorReport& r) { r.Date = 0xFE005E2408CBu; },
       CorrectionRefusal::OtherDate},
      {"lines a part that another part size gave",
       [](SevenPlusErrorReport& r) {
         r.LinesPerPart = 138;
         r.Lost = {{2, {8}}, {3, {46}}};
       },
       CorrectionRefusal::None},
      {"the whole file in one part",
       [](SevenPlusErrorReport& r) {
         r.LinesPerPart = 323;
         r.Lost = {{1, {0, 322}}};
       },
       CorrectionRefusal::None},
      {"more lines a part than the file has", [](SevenPlusErrorReport& r) { r.LinesPerPart = 324; },
       CorrectionRefusal::ImpossibleLinesPerPart},
      {"2 lines a part: 162 parts, the last of one line",
       [](SevenPlusErrorReport& r) {
         r.LinesPerPart = 2;
         r.Lost = {{161, {1}}, {162, {0}}};
       },
       CorrectionRefusal::None},
      {"2 lines a part: line 1 of the last part",
       [](SevenPlusErrorReport& r) {
         r.LinesPerPart = 2;
         r.Lost = {{162, {1}}};
       },
       CorrectionRefusal::LineOutside},
      {"1 line a part: 323 parts", [](SevenPlusErrorReport& r) { r.LinesPerPart = 1; },
       CorrectionRefusal::ImpossibleLinesPerPart},
      {"the last line of the last part", [](SevenPlusErrorReport& r) { r.Lost = {{5, {46}}}; },
       CorrectionRefusal::None},
      {"a line past the last part's end", [](SevenPlusErrorReport& r) { r.Lost = {{5, {47}}}; },
       CorrectionRefusal::LineOutside},
      {"line 69 of a part of 69", [](SevenPlusErrorReport& r) { r.Lost = {{2, {8}}, {4, {3, 69}}}; },
       CorrectionRefusal::LineOutside},
      {"part 6 of 5", [](SevenPlusErrorReport& r) { r.Lost = {{2, {8}}, {6, {0}}}; }, CorrectionRefusal::PartOutside},
      {"nothing lost", [](SevenPlusErrorReport& r) { r.Lost.clear(); }, CorrectionRefusal::None},
  };
  const Example example;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SevenPlusErrorReport report = ExampleReport();
    c.Change(report);
    EXPECT_STREQ(RefusalName(CheckReportAgainst(report, example.Original)), RefusalName(c.Refusal));
  }
}

// Code line `line` of part `part` as the whole reply carries it.
std::string ReplyCodeLine(const std::string& reply, uint32_t part, uint32_t line) {
  uint32_t partSeen = 0;
  int64_t codeLine = -1;
  for (const std::string_view text : testing::SevenPlusTextLines(reply)) {
    if (text.substr(0, 7) == " go_7+.") {
      ++partSeen;
      codeLine = 0;
    } else if (partSeen == part && codeLine >= 0 && text.substr(0, 9) != " stop_7+.") {
      if (codeLine++ == line) return std::string(text);
    }
  }
  return "";
}

std::string CheckLineOf(const std::vector<std::string>& lines, size_t first, size_t last) {
  const std::vector<std::string_view> checked(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                              lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  char text[16];
  std::snprintf(text, sizeof text, "CRC %04X", testing::TestSevenPlusTextCheck(checked));
  return text;
}

TEST(SevenPlusCorrection, WritesTheCorrectionOfTheExample) {
  const Example example;
  const SevenPlusFile sent{example.Original.Name, kExampleDate, *SevenPlusLayoutFor(20000, 69)};
  const std::string reply = EncodedParts(sent, example.Bytes);
  const SevenPlusErrorReport report = ExampleReport();
  const std::optional<SevenPlusCorrectionPlan> plan =
      PlanSevenPlusCorrection(example.Original, JoinReports({&report, 1}).at(0), {9940, 9940, 0});
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->Files.size(), 1u);
  const std::vector<std::string> lines = SevenPlusCorrectionFileLines(*plan, 0, example.Read);
  // The check of the format's own example (9E06) is over the code lines of its
  // file, whose bytes it does not give; the check of these lines is the tests'
  // own reading of the rule, which reproduces the error report's 11AA.
  const std::vector<std::string> expected = {" go_text. RANDOM.COR",
                                             "7PLUS correction: RANDOM.BIN 20000 045 [5E2408CA]",
                                             " P02:",
                                             " L008:",
                                             ReplyCodeLine(reply, 2, 8),
                                             " P04:",
                                             " L003:",
                                             ReplyCodeLine(reply, 4, 3),
                                             " L005:",
                                             ReplyCodeLine(reply, 4, 5),
                                             " P00:",
                                             CheckLineOf(lines, 1, 10),
                                             " stop_text."};
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(expected[4].size(), 69u);
  size_t characters = 0;
  for (const std::string& line : lines) characters += line.size();
  EXPECT_EQ(plan->Files[0].Characters, characters);
  // With LF ends and the 12-digit date of a 64-bit classic, the 345 bytes that
  // the classic program wrote for the same report.
  EXPECT_EQ(characters + lines.size() + 4, 345u);
}

TEST(SevenPlusCorrection, HeaderAndNamesFollowTheFile) {
  Example example;
  example.Original.DosDate = 0;
  example.Original.Name = SevenPlusDosName("readme");
  example.Original.Size = 100;
  const std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(example.Original, {2, {{1, {1}}}}, {9940, 9940, 0});
  ASSERT_TRUE(plan.has_value());
  const std::vector<std::string> lines = SevenPlusCorrectionFileLines(*plan, 0, example.Read);
  EXPECT_EQ(lines.at(0), " go_text. README.COR");
  EXPECT_EQ(lines.at(1), "7PLUS correction: README 100 002") << "no date word for a date of 0";
  const SevenPlusName name{"random", "bin"};
  EXPECT_EQ(SevenPlusCorrectionFileName(name, 0), "random.cor");
  EXPECT_EQ(SevenPlusCorrectionFileName(name, 1), "random.c01");
  EXPECT_EQ(SevenPlusCorrectionFileName(name, 10), "random.c0a");
  EXPECT_EQ(SevenPlusCorrectionFileName(name, 255), "random.cff");
}

// Every line of parts `first` to `last` of the example at 69 lines a part.
SevenPlusCorrectionOrder WholeParts(uint32_t first, uint32_t last) {
  SevenPlusCorrectionOrder order{69, {}};
  for (uint32_t part = first; part <= last; ++part) {
    SevenPlusLostLines lines{part, {}};
    for (uint16_t line = 0; line < (part == 5 ? 47 : 69); ++line) lines.Lines.push_back(line);
    order.Lines.push_back(lines);
  }
  return order;
}

// The first `count` lines of the example, part by part.
SevenPlusCorrectionOrder FirstLines(size_t count) {
  SevenPlusCorrectionOrder order = WholeParts(1, 5);
  size_t kept = 0;
  for (SevenPlusLostLines& part : order.Lines) {
    part.Lines.resize(std::min(part.Lines.size(), count - kept));
    kept += part.Lines.size();
  }
  std::erase_if(order.Lines, [](const SevenPlusLostLines& part) { return part.Lines.empty(); });
  return order;
}

TEST(SevenPlusCorrection, CutsASetIntoFilesThatFitTheBudget) {
  // A file of the example's set: 93 characters of frame, header, P00, check and
  // end lines, 5 for each P line and 75 for each L line with its code line.
  const SevenPlusCorrectionOrder three{69, {{2, {8}}, {4, {3, 5}}}};
  struct Case {
    const char* What;
    SevenPlusCorrectionOrder Order;
    CorrectionBudget Budget;
    size_t Files;  // 0: no cut fits
  };
  const Case cases[] = {
      {"three lines in exactly their room", three, {328, 328, 0}, 1},
      {"a character less", three, {327, 327, 0}, 2},
      {"a trailer after the last", three, {328, 328, 1}, 2},
      {"the first message carries the greeting", three, {200, 328, 0}, 2},
      {"one line a file", three, {173, 173, 0}, 3},
      {"no room for one line", three, {172, 172, 0}, 0},
      {"the first file has no room at all", three, {0, 328, 0}, 0},
      {"the trailer leaves no room in the last", three, {328, 328, 329}, 0},
      {"every line of the file at about 10 KB", WholeParts(1, 5), {9940, 9940, 0}, 3},
      {"every line, the first with a greeting, the last with a trailer", WholeParts(1, 5), {9000, 9940, 600}, 3},
      {"256 files of one line", FirstLines(256), {173, 173, 0}, 256},
      {"257 files are too many", FirstLines(257), {173, 173, 0}, 0},
      {"parts 1 and 2 at 800: a file cut inside a part", WholeParts(1, 2), {800, 800, 0}, 16},
  };
  const Example example;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(example.Original, c.Order, c.Budget);
    ASSERT_EQ(plan ? plan->Files.size() : 0, c.Files);
    if (!plan) continue;
    std::vector<std::string> entries;  // "part:line" of every L line, through the set
    for (size_t file = 0; file < plan->Files.size(); ++file) {
      SCOPED_TRACE("file " + std::to_string(file));
      const std::vector<std::string> lines = SevenPlusCorrectionFileLines(*plan, file, example.Read);
      size_t characters = 0;
      for (const std::string& line : lines) characters += line.size();
      EXPECT_EQ(characters, plan->Files[file].Characters);
      const bool last = file + 1 == plan->Files.size();
      EXPECT_LE(characters + (last ? c.Budget.LastReserve : 0), file == 0 ? c.Budget.First : c.Budget.Later);
      ASSERT_GE(lines.size(), 8u);
      EXPECT_EQ(lines[0], " go_text. RANDOM.COR");
      EXPECT_EQ(lines[1], "7PLUS correction: RANDOM.BIN 20000 045 [5E2408CA]");
      EXPECT_EQ(lines[2].substr(0, 2), " P");
      EXPECT_EQ(lines[lines.size() - 3], " P00:");
      EXPECT_EQ(lines[lines.size() - 2], CheckLineOf(lines, 1, lines.size() - 3));
      EXPECT_EQ(lines.back(), " stop_text.");
      unsigned part = 0;
      for (size_t k = 2; k + 3 < lines.size(); ++k) {
        unsigned number = 0;
        if (std::sscanf(lines[k].c_str(), " P%2X:", &number) == 1 && lines[k].size() == 5) {
          part = number;
        } else {
          ASSERT_EQ(std::sscanf(lines[k].c_str(), " L%3X:", &number), 1) << lines[k];
          entries.push_back(std::to_string(part) + ":" + std::to_string(number));
          ++k;
        }
      }
    }
    std::vector<std::string> wanted;
    for (const SevenPlusLostLines& part : c.Order.Lines) {
      for (const uint16_t line : part.Lines) wanted.push_back(std::to_string(part.Part) + ":" + std::to_string(line));
    }
    EXPECT_EQ(entries, wanted) << "every line once, in order";
    size_t total = 0;
    for (const CorrectionFileCut& cut : plan->Files) total += cut.Characters;
    EXPECT_EQ(plan->Characters(), total);
  }
}

TEST(SevenPlusCorrection, PlansNothingForLinesOutsideTheFile) {
  const Example example;
  const CorrectionBudget budget{9940, 9940, 0};
  struct Case {
    const char* What;
    SevenPlusCorrectionOrder Order;
  };
  const Case cases[] = {
      {"no lines", {69, {}}},
      {"a part past the last", {69, {{6, {0}}}}},
      {"part 0", {69, {{0, {0}}}}},
      {"a line past its part", {69, {{5, {47}}}}},
      {"lines a part that no encoder writes for the file", {324, {{1, {0}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(PlanSevenPlusCorrection(example.Original, c.Order, budget).has_value());
  }
}

TEST(SevenPlusCorrection, JoinsReportsOfOneLayout) {
  SevenPlusErrorReport first = ExampleReport();
  SevenPlusErrorReport second = ExampleReport();
  second.Lost = {{3, {10}}, {4, {1, 5, 7}}, {5, {46}}};
  SevenPlusErrorReport otherLayout = ExampleReport();
  otherLayout.LinesPerPart = 138;
  otherLayout.Lost = {{1, {100}}};
  const std::vector<SevenPlusErrorReport> reports = {first, otherLayout, second};
  const std::vector<SevenPlusCorrectionOrder> orders = JoinReports(reports);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].LinesPerPart, 69u);
  ASSERT_EQ(orders[0].Lines.size(), 4u);
  const std::vector<std::pair<uint32_t, std::vector<uint16_t>>> expected = {
      {2, {8}}, {3, {10}}, {4, {1, 3, 5, 7}}, {5, {46}}};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(orders[0].Lines[k].Part, expected[k].first);
    EXPECT_EQ(orders[0].Lines[k].Lines, expected[k].second);
  }
  EXPECT_EQ(orders[1].LinesPerPart, 138u);
  ASSERT_EQ(orders[1].Lines.size(), 1u);
  EXPECT_EQ(orders[1].Lines[0].Lines, std::vector<uint16_t>{100});
}

}  // namespace
}  // namespace orvatrix
