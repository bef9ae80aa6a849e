// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/files/SevenPlusParts.h"
#include "support/SevenPlusDecoder.h"

namespace orvatrix {
namespace {

using filetests::EncodedParts;
using testing::DecodeSevenPlus;
using testing::DecodedSevenPlus;
using testing::EveryByteValue;
using testing::RandomBytes;

SevenPlusFile FileFor(const std::string& name, uint64_t size, uint32_t linesPerPart) {
  SevenPlusFile file;
  file.Name = SevenPlusDosName(name);
  file.DosDate = DosDateWord({1994, 12, 31, 23, 59, 58});
  file.Layout = *SevenPlusLayoutFor(size, linesPerPart);
  return file;
}

TEST(SevenPlus, RoundTripsThroughAnIndependentDecoder) {
  struct Case {
    const char* What;
    std::string Bytes;
    uint32_t LinesPerPart;
    uint32_t Parts;
  };
  const std::vector<Case> cases = {
      {"one byte", "\x01", 138, 1},
      {"61 bytes, one line short of full", RandomBytes(61, 1), 138, 1},
      {"62 bytes, one full line", RandomBytes(62, 2), 138, 1},
      {"63 bytes, a second line of one byte", RandomBytes(63, 3), 138, 1},
      {"63 bytes, one line a part", RandomBytes(63, 4), 1, 2},
      {"every byte value", EveryByteValue(), 138, 1},
      {"every byte value, one line a part", EveryByteValue(), 1, 5},
      {"all zero bytes", std::string(1000, '\0'), 7, 3},
      {"all FFh bytes", std::string(1000, '\xFF'), 7, 3},
      {"100 KB random, default lines", RandomBytes(100 * 1024, 5), 138, 12},
      {"100 KB random, 512 lines", RandomBytes(100 * 1024, 6), 512, 4},
      {"the largest file, 255 parts of 512 lines", RandomBytes(255 * 512 * 62, 7), 512, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const SevenPlusFile file = FileFor("file.bin", c.Bytes.size(), c.LinesPerPart);
    ASSERT_EQ(file.Layout.Parts, c.Parts);
    const DecodedSevenPlus decoded = DecodeSevenPlus(EncodedParts(file, c.Bytes));
    ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
    EXPECT_TRUE(decoded.Bytes == c.Bytes);
    EXPECT_EQ(decoded.Name, "FILE.BIN");
    EXPECT_EQ(decoded.Parts, c.Parts);
    EXPECT_EQ(decoded.DateField, "1D9FBF7D");
  }
}

TEST(SevenPlus, LaysOutPartsAsTheClassicProgramCutsThem) {
  struct Case {
    uint64_t Size;
    uint32_t Asked;
    bool Encodable;
    uint32_t LinesPerPart, Parts, LastLines;
  };
  const Case cases[] = {
      {0, 138, false, 0, 0, 0},                    // nothing to encode
      {100, 0, false, 0, 0, 0},                    // no lines a part
      {100, 513, false, 0, 0, 0},                  // line numbers have 9 bits
      {100, 138, true, 2, 1, 2},                   // smaller than a part: its own lines
      {62 * 138, 138, true, 138, 1, 138},          // exactly one part
      {62 * 138 + 1, 138, true, 138, 2, 1},        // one byte more: a part of one line
      {255 * 512 * 62, 512, true, 512, 255, 512},  // the largest
      {255 * 512 * 62 + 1, 512, false, 0, 0, 0},   // 256 parts
      {255 * 62 + 1, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.Size) + ", " + std::to_string(c.Asked) + " lines");
    const std::optional<SevenPlusLayout> layout = SevenPlusLayoutFor(c.Size, c.Asked);
    ASSERT_EQ(layout.has_value(), c.Encodable);
    if (!layout) continue;
    EXPECT_EQ(layout->LinesPerPart, c.LinesPerPart);
    EXPECT_EQ(layout->Parts, c.Parts);
    EXPECT_EQ(layout->LinesInPart(layout->Parts), c.LastLines);
  }
}

TEST(SevenPlus, HeaderAndFooterLinesHaveTheirFields) {
  const SevenPlusFile file = FileFor("prog.zip", 62 * 20 + 5, 10);
  const std::string header = SevenPlusHeaderLine(file, 2);
  ASSERT_EQ(header.size(), kSevenPlusLineLength);
  EXPECT_EQ(header.substr(0, 62), " go_7+. 002 of 003 PROG.ZIP     0001245 0280 00A (7PLUS v2.2) ");
  EXPECT_EQ(header.substr(62, 4), "\xB0\xB1\xB2\xDB");
  // The last part has one line: its lines field is 64.
  EXPECT_EQ(SevenPlusHeaderLine(file, 3).substr(40, 4), "0040");
  const std::string footer = SevenPlusFooterLine(file, 2);
  ASSERT_EQ(footer.size(), kSevenPlusLineLength);
  EXPECT_EQ(footer.substr(0, 62), " stop_7+. (PROG.P02/03) [1D9FBF7D]                            ");
  EXPECT_EQ(footer.substr(62, 4), "\xB0\xB1\xB2\xDB");
  EXPECT_EQ(SevenPlusFooterLine(FileFor("prog.zip", 100, 10), 1).substr(0, 34), " stop_7+. (PROG.7PL) [1D9FBF7D]   ");
}

TEST(SevenPlus, NamesAsClassicDecodersExpectThem) {
  struct Case {
    const char* Given;
    const char* Base;
    const char* Extension;
  };
  const Case cases[] = {
      {"PROG.ZIP", "prog", "zip"},
      {"readme", "readme", ""},
      {"LONGFILENAME.TEXT", "longfile", "tex"},
      {"a+b@c.z~p", "a_b_c", "z_p"},
      {"my.old.file.bin", "my_old_f", "bin"},
      {"na\xE9me.d\x01t", "na_me", "d_t"},
      {"[x];y.(z)", "_x__y", "_z_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    const SevenPlusName name = SevenPlusDosName(c.Given);
    EXPECT_EQ(name.Base, c.Base);
    EXPECT_EQ(name.Extension, c.Extension);
  }
  const SevenPlusName prog{"prog", "zip"};
  EXPECT_EQ(SevenPlusPartFileName(prog, 1, 1), "prog.7pl");
  EXPECT_EQ(SevenPlusPartFileName(prog, 1, 17), "prog.p01");
  EXPECT_EQ(SevenPlusPartFileName(prog, 10, 17), "prog.p0a");
  EXPECT_EQ(SevenPlusPartFileName(prog, 16, 17), "prog.p10");
  EXPECT_EQ(SevenPlusPartFileName(prog, 255, 255), "prog.pff");
}

TEST(SevenPlus, TheFooterDateIsTheDosDateWord) {
  // Bits 31-25 the year from 1980, 24-21 the month, 20-16 the day, 15-11 the
  // hour, 10-5 the minute, 4-0 the seconds halved.
  EXPECT_EQ(DosDateWord({2026, 4, 16, 13, 0, 18}), 0x5C906809u);
  EXPECT_EQ(DosDateWord({1980, 1, 1, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(DosDateWord({2107, 12, 31, 23, 59, 59}), 0xFF9FBF7Du);
  EXPECT_EQ(DosDateWord({1970, 6, 1, 12, 0, 0}), 0x00210000u);
  EXPECT_EQ(DosDateWord({2200, 1, 1, 0, 0, 0}), 0xFF9FBF7Du);
}

// The digit of a code byte in 0x2B-0x7E: nine digits come before that range.
uint32_t Digit(char c) { return static_cast<uint32_t>(c) - 0x2B + 9; }

// 62 bytes whose first 31-bit number starts with the three given characters.
std::string BytesStartingWith(const char* start) {
  const uint32_t number = Digit(start[0]) + 216 * Digit(start[1]) + 216 * 216 * Digit(start[2]);
  std::string bytes(62, '\x55');
  const uint32_t top = number << 1;
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<char>(top >> (24 - 8 * k));
  return bytes;
}

TEST(SevenPlus, TellsCodeLinesThatTheBbsTakesForCommands) {
  struct Case {
    const char* Start;
    bool Command;
  };
  const Case cases[] = {{"/EX", true}, {"/ex", true}, {"/eX", true}, {"/AB", true}, {"/ab", true},
                        {"/Ab", true}, {"/EY", false}, {"/A/", false}, {"EX/", false}, {"/E/", false},
                        {"//E", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Start);
    const std::string bytes = BytesStartingWith(c.Start);
    char line[kSevenPlusWrittenLine];
    EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(bytes.data()), 1, 0, line);
    ASSERT_EQ(std::string(line, 3), c.Start);
    EXPECT_EQ(SevenPlusCodeLineIsBbsCommand(reinterpret_cast<const unsigned char*>(bytes.data())), c.Command);
  }
}

TEST(SevenPlus, TheDecoderFindsACorruptedLineAndAMissingPart) {
  const std::string bytes = RandomBytes(62 * 30, 8);
  const SevenPlusFile file = FileFor("file.bin", bytes.size(), 10);
  const std::string parts = EncodedParts(file, bytes);
  ASSERT_TRUE(DecodeSevenPlus(parts).Ok());

  struct Case {
    const char* What;
    std::string Text;
  };
  std::vector<Case> cases;
  const size_t secondHeader = parts.find(" go_7+. 002");
  const size_t thirdHeader = parts.find("Split # 3");
  const size_t codeLine = parts.find("\r\n", secondHeader) + 2 + 5 * kSevenPlusWrittenLine;
  for (size_t at : {codeLine, codeLine + 40, codeLine + 65, codeLine + 68}) {
    std::string changed = parts;
    changed[at] = changed[at] == '!' ? '"' : '!';
    cases.push_back({"one character of a code line changed", changed});
  }
  std::string header = parts;
  header[secondHeader + 20] = 'Q';
  cases.push_back({"one character of a header changed", header});
  std::string footer = parts;
  footer[parts.find(" stop_7+.", secondHeader) + 14] = '9';
  cases.push_back({"one character of a footer changed", footer});
  cases.push_back({"a code line missing", parts.substr(0, codeLine) + parts.substr(codeLine + kSevenPlusWrittenLine)});
  cases.push_back({"two code lines swapped", parts.substr(0, codeLine) +
                                                 parts.substr(codeLine + kSevenPlusWrittenLine, kSevenPlusWrittenLine) +
                                                 parts.substr(codeLine, kSevenPlusWrittenLine) +
                                                 parts.substr(codeLine + 2 * kSevenPlusWrittenLine)});
  cases.push_back({"the second part missing", parts.substr(0, secondHeader) + parts.substr(thirdHeader)});
  cases.push_back({"the last part missing", parts.substr(0, thirdHeader)});
  cases.push_back({"the parts out of order", parts.substr(0, secondHeader) + parts.substr(thirdHeader) +
                                                 parts.substr(secondHeader, thirdHeader - secondHeader)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(DecodeSevenPlus(c.Text).Ok());
  }
}

}  // namespace
}  // namespace orvatrix
