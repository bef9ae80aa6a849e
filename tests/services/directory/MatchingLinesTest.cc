// SPDX-License-Identifier: GPL-3.0-or-later
// The block search behind the INDEX search: the lines it finds are the lines a
// line reader gives that contain the needle, case aside, wherever the blocks
// fall.
#include "services/directory/MatchingLines.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/HostDoor.h"
#include "platform/LineReader.h"
#include "support/Scratch.h"
#include "text/AsciiText.h"

namespace orvatrix {
namespace {

using testing::Scratch;

std::vector<std::string> Matches(const std::string& file, const std::string& needle, size_t stopAfter = SIZE_MAX) {
  std::vector<std::string> found;
  HostDoor door;
  ForEachMatchingLine(door, file, MakeCaseBlindFinder(needle), [&](std::string_view line) {
    found.emplace_back(line);
    return found.size() >= stopAfter ? AfterMatch::Stop : AfterMatch::GoOn;
  });
  return found;
}

// The same question answered line by line: each line read whole, folded and
// searched.
std::vector<std::string> MatchesLineByLine(const std::string& file, const std::string& needle) {
  std::vector<std::string> found;
  HostDoor door;
  LineReader reader(door, file);
  std::string line;
  const std::string folded = ToLowerAscii(needle);
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    const bool hit = needle.empty() ? !line.empty() : ToLowerAscii(line).find(folded) != std::string::npos;
    if (hit) found.push_back(line);
  }
  return found;
}

TEST(DirectoryMatchingLines, FindsTheLinesThatHoldTheNeedle) {
  struct Case {
    const char* what;
    std::string text;
    std::string needle;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF lines, case aside", "abc\r\nxyz\r\nABD\r\n", "AB", {"abc", "ABD"}},
      {"LF lines and a last line without its end", "xbz\nnone\nend b", "B", {"xbz", "end b"}},
      {"a line with two hits is taken once", "match, match\r\n", "match", {"match, match"}},
      {"the needle at the start and at the end of a line", "needle first\r\nlast needle\r\n", "NEEDLE",
       {"needle first", "last needle"}},
      {"a one-character needle in either case", "A\r\nb\r\na\r\n", "a", {"A", "a"}},
      {"overlapping starts", "aaab\r\n", "AAB", {"aaab"}},
      {"no search text takes the lines that are not empty", "one\r\n\r\n\n\r\ntwo", "", {"one", "two"}},
      {"a CR that ends the text without a line feed stays in the line", "tail\r", "", {"tail\r"}},
      {"a needle never takes the CR of a line end", "ab\r\ncd\r\n", "b\r", {}},
      {"Ctrl-Z ends the text", "seen match\r\nbefore\x1a" "after match\r\n", "MATCH", {"seen match"}},
      {"Ctrl-Z cuts a line after its hit", "one match\r\ntwo match\x1a" " more\r\nthree match\r\n", "match",
       {"one match", "two match"}},
      {"Ctrl-Z just after the needle", "a match\x1a", "MATCH", {"a match"}},
      {"Ctrl-Z inside the needle", "a mat\x1a" "ch\r\nmatch\r\n", "match", {}},
      {"Ctrl-Z first", "\x1a" "match\r\n", "match", {}},
      {"the CR before a Ctrl-Z stays in the line", "ab\r\x1a\ncd\r\n", "b\r", {"ab\r"}},
      {"a needle that holds a Ctrl-Z", "ab\x1a" "cd\r\n", "b\x1a" "c", {}},
      {"no search text and a Ctrl-Z", "one\r\ntw\x1a" "o\r\nthree\r\n", "", {"one", "tw"}},
      {"no search text and a Ctrl-Z at a line start", "one\r\n\x1a" "two\r\n", "", {"one"}},
      {"bytes above ASCII compare exactly", "caf\xc3\xa9\r\nCAF\xc3\x89\r\n", "caf\xc3\xa9", {"caf\xc3\xa9"}},
      {"a needle longer than any line", "short\r\nlines\r\n", "longer than that", {}},
      {"an empty file", "", "", {}},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("INDEX", c.text);
    EXPECT_EQ(Matches("INDEX", c.needle), c.lines) << c.what;
    EXPECT_EQ(MatchesLineByLine("INDEX", c.needle), c.lines) << "the reference disagrees: " << c.what;
  }
}

TEST(DirectoryMatchingLines, StopsWhenToldAndPassesOverAMissingFile) {
  Scratch scratch;
  scratch.Write("INDEX", "x1\r\nx2\r\nx3\r\n");
  EXPECT_EQ(Matches("INDEX", "X", 2), (std::vector<std::string>{"x1", "x2"}));
  EXPECT_TRUE(Matches("MISSING", "X").empty());
  scratch.MakeDirectory("ADIR");
  EXPECT_TRUE(Matches("ADIR", "").empty()) << "a directory cannot be read as a file";
}

TEST(DirectoryMatchingLines, AgreesWithReadingLineByLineAcrossBlocks) {
  // Megabytes of short lines with mixed line ends, hits planted across the
  // first block boundary, and one line longer than a block.
  std::mt19937 random(20241231);
  const std::string alphabet = "abcdeABCDE  xyz.";
  const std::string needles[] = {"", "a", "E", "ab", "cDe", "xyz.", "Abc dE", "zzzz"};
  std::string text;
  auto randomLine = [&](size_t length) {
    std::string line;
    for (size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    return line;
  };
  auto addLines = [&](size_t upTo) {
    while (text.size() < upTo) {
      text += randomLine(random() % 10 == 0 ? 0 : random() % 120);
      text += (random() % 2) ? "\r\n" : "\n";
    }
  };
  addLines(1536 * 1024);
  text += randomLine(1536 * 1024) + "Abc de\r\n";  // longer than a block: the buffer grows
  addLines(4 * 1024 * 1024);
  // A hit that straddles the first block boundary, and one just after it.
  const size_t boundary = 1024 * 1024;
  text.replace(boundary - 3, 6, "ZzZzZz");
  text.replace(boundary + 10, 4, "zZZz");
  Scratch scratch;
  scratch.Write("INDEX", text);
  for (const std::string& needle : needles) {
    const std::vector<std::string> expected = MatchesLineByLine("INDEX", needle);
    EXPECT_EQ(Matches("INDEX", needle), expected) << "needle \"" << needle << "\"";
  }
  EXPECT_GE(MatchesLineByLine("INDEX", "zzzz").size(), 2u) << "the planted hits are found";
}

TEST(DirectoryMatchingLines, ACtrlZAnywhereEndsTheTextAsIfTheFileWereCutThere) {
  // The search of a file holds what the search of the same text cut at its
  // first Ctrl-Z finds, wherever the Ctrl-Z falls among the blocks: in a line
  // the blocks leave unfinished, one that a block ends in, a line over the cap
  // (before the cap or in the part passed over), and just before or after a
  // line end, with more lines, hits and Ctrl-Z bytes behind it.
  const std::string lines = [] {
    std::string text;
    for (int k = 0; text.size() < kIndexBlockSize + 4096; ++k) {
      text += (k % 7 == 0 ? "NEEDLE" : "plain") + std::string(40 + k % 23, k % 2 ? 'x' : ' ') + "needle\r\n";
    }
    return text;
  }();
  const std::string overCap = std::string(kIndexLineCap + 512 * 1024, 'o');
  struct Case {
    const char* what;
    std::string text;
    size_t markAt;  // where the first Ctrl-Z stands
  };
  const Case cases[] = {
      {"in the line a block ends in", lines, kIndexBlockSize - 20},
      {"the last byte of the first block", lines, kIndexBlockSize - 1},
      {"the first byte of the second block", lines, kIndexBlockSize},
      {"just after a line feed", lines, lines.rfind('\n', kIndexBlockSize) + 1},
      {"on a line feed", lines, lines.rfind('\n', kIndexBlockSize)},
      {"on a CR", lines, lines.rfind('\r', kIndexBlockSize)},
      {"inside a needle in the first block", lines, lines.find("needle", 1000) + 2},
      {"early in a line that runs on for blocks", lines.substr(0, 5000) + "needle " + overCap + "\r\n" + lines,
       5000 + 100},
      {"in a line over the cap, before the cap", "needle\r\n" + overCap + "\r\n" + lines, 8 + kIndexLineCap - 10},
      {"in the part of a line over the cap that is passed over", "needle\r\n" + overCap + "\r\n" + lines,
       8 + kIndexLineCap + 1000},
      {"right after a line over the cap", "needle\r\n" + overCap + "\r\n" + lines, 8 + overCap.size() + 2},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    text[c.markAt] = kTextEndByte;
    text[text.size() - 100] = kTextEndByte;  // a second one, after it
    Scratch scratch;
    scratch.Write("INDEX", text);
    scratch.Write("CUT", text.substr(0, c.markAt));
    for (const std::string needle : {"needle", "", "x"}) {
      const std::vector<std::string> expected = Matches("CUT", needle);
      const std::vector<std::string> found = Matches("INDEX", needle);
      EXPECT_EQ(found.size(), expected.size()) << c.what << ", needle \"" << needle << "\"";
      EXPECT_TRUE(found == expected) << c.what << ", needle \"" << needle << "\"";
    }
    EXPECT_FALSE(Matches("CUT", "needle").empty()) << "some lines before the Ctrl-Z match: " << c.what;
  }
}

TEST(DirectoryMatchingLines, ALineOverTheCapIsSearchedAndPassedOnCutToIt) {
  // A line of no line end for megabytes past the cap costs no more than the cap:
  // its first kIndexLineCap bytes are the line, the rest is passed over, and the
  // lines after it are found as ever, a long one among them whole.
  struct Case {
    const char* what;
    size_t needleAt;  // where in the long line the needle stands
    bool found;
  };
  const Case cases[] = {
      {"the needle near the start of the long line", 10, true},
      {"the needle ending at the cap", kIndexLineCap - 6, true},
      {"the needle across the cap", kIndexLineCap - 3, false},
      {"the needle past the cap", kIndexLineCap + 100, false},
  };
  for (const Case& c : cases) {
    std::string longLine(kIndexLineCap + 1024 * 1024, 'x');
    longLine.replace(c.needleAt, 6, "NEEDLE");
    // A line just short of the cap after it is held whole, lines before it or not.
    const std::string underCap = "needle " + std::string(kIndexLineCap - 17, 'u');
    Scratch scratch;
    scratch.Write("INDEX", "first needle\r\n" + longLine + "\r\nneedle after\r\n" + underCap + "\r\nlast needle");
    const std::vector<std::string> found = Matches("INDEX", "needle");
    std::vector<std::string> expected = {"first needle"};
    if (c.found) expected.push_back(longLine.substr(0, kIndexLineCap));
    expected.push_back("needle after");
    expected.push_back(underCap);
    expected.push_back("last needle");
    EXPECT_EQ(found.size(), expected.size()) << c.what;
    EXPECT_TRUE(found == expected) << c.what;
  }
}

}  // namespace
}  // namespace orvatrix

namespace orvatrix {
namespace {

// The vector ways of the finder; each test takes those this processor has.
constexpr VectorInstructions kFinderWays[] = {VectorInstructions::Sse2, VectorInstructions::Sse42,
                                              VectorInstructions::Avx2, VectorInstructions::Avx512,
                                              VectorInstructions::Neon};

TEST(CaseBlindFinder, EveryWayOfLookingFindsTheFirstPlaceThePlainWayFinds) {
  // Needles of letters, digits, blanks and bytes next to the letters in the
  // code table ('@', '[', '`', '{', whose 0x20 bit also differs), bytes with
  // the high bit, and needles whose two looked-for bytes are the same; in
  // texts of those bytes with the needle planted in mixed case at every place
  // near the ends of the text and of each vector's reach.
  const std::string needles[] = {"kite",    "QUASARBEAM", "ab",   "@[",     "`{",        "a",  "zz",
                                 "\xe9t\xe9", "12 34",    "e e e", "aaaaaaaab", "x{y", "/EX", "[k"};
  std::mt19937 random(11);
  const std::string alphabet = "aAbBkKiItTeE @[`{\xe9\xc9 0123zZ";
  for (const std::string& needle : needles) {
    const CaseBlindFinder finder = MakeCaseBlindFinder(needle);
    for (size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 257u}) {
      for (int round = 0; round < 6; ++round) {
        std::string text(size, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        if (round > 0 && size >= needle.size()) {
          std::string planted = needle;
          for (char& c : planted) c = random() % 2 ? UpperAscii(c) : c;
          text.replace(random() % (size - needle.size() + 1), needle.size(), planted);
        }
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* plain = nullptr;
        ASSERT_TRUE(FindCaseBlindWith(VectorInstructions::Plain, false, finder, begin, end, plain));
        // The plain way against a fold and find of the whole text.
        const size_t expected = ToLowerAscii(text).find(ToLowerAscii(needle));
        EXPECT_EQ(plain - begin, static_cast<std::ptrdiff_t>(expected == std::string::npos ? size : expected))
            << needle << " in " << text;
        for (const VectorInstructions way : kFinderWays) {
          const char* found = nullptr;
          if (!FindCaseBlindWith(way, false, finder, begin, end, found)) continue;
          EXPECT_EQ(found, plain) << needle << " in " << text << ", way " << static_cast<int>(way);
        }
        EXPECT_EQ(FindCaseBlind(finder, begin, end), plain);
      }
    }
  }
}

}  // namespace
}  // namespace orvatrix

namespace orvatrix {
namespace {

// The plain way and the vector ways, for tests that hold each against a reference.
constexpr VectorInstructions kEveryFinderWay[] = {VectorInstructions::Plain, VectorInstructions::Sse2,
                                                  VectorInstructions::Sse42, VectorInstructions::Avx2,
                                                  VectorInstructions::Avx512, VectorInstructions::Neon};

// Where the search of a raw buffer must stop: the first place the needle
// starts in the text cut at its first Ctrl-Z, else the end of that text (the
// Ctrl-Z, or the end of the buffer).
size_t FirstInCutText(const std::string& text, const std::string& needle) {
  const std::string cut = text.substr(0, text.find(kTextEndByte));
  const size_t found = ToLowerAscii(cut).find(ToLowerAscii(needle));
  return found == std::string::npos ? cut.size() : found;
}

TEST(CaseBlindFinder, EveryWayOfLookingInATextStopsAtItsFirstCtrlZ) {
  // A needle planted near the ends of the text and of each vector's reach,
  // and a Ctrl-Z at every place of the text: before the needle, on each of its
  // bytes, just after it, and in the last bytes where no needle fits; then a
  // second Ctrl-Z behind the first. Needles of one byte and long ones, with
  // the two looked-for bytes together and apart, one that holds a Ctrl-Z, and
  // the empty one.
  const std::string needles[] = {"kite", "QUASARBEAM", "a", "zz", "e e e", "aaaaaaaab", "@[",
                                 "k\x1a" "e", "", "b\r"};
  std::mt19937 random(26);
  const std::string alphabet = "aAbBkKiItTeE @[`{\xe9\xc9 0123zZ\r\n";
  for (const std::string& needle : needles) {
    const CaseBlindFinder finder = MakeCaseBlindFinder(needle);
    for (size_t size : {1u, 15u, 16u, 17u, 33u, 64u, 65u, 130u, 200u}) {
      std::string plain(size, ' ');
      for (char& c : plain) c = alphabet[random() % alphabet.size()];
      const size_t plantAt = size >= needle.size() ? random() % (size - needle.size() + 1) : 0;
      if (size >= needle.size()) {
        std::string planted = needle;
        for (char& c : planted) c = random() % 2 ? UpperAscii(c) : c;
        plain.replace(plantAt, needle.size(), planted);
      }
      for (size_t mark = 0; mark <= size; ++mark) {
        std::string text = plain;
        // mark == size: no Ctrl-Z at all.
        if (mark < size) text[mark] = kTextEndByte;
        if (mark + 3 < size && random() % 2) text[mark + 3] = kTextEndByte;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const std::ptrdiff_t expected = static_cast<std::ptrdiff_t>(FirstInCutText(text, needle));
        for (const VectorInstructions way : kEveryFinderWay) {
          const char* found = nullptr;
          if (!FindCaseBlindWith(way, true, finder, begin, end, found)) continue;
          EXPECT_EQ(found - begin, expected) << "needle " << ::testing::PrintToString(needle) << " planted at "
                                              << plantAt << ", Ctrl-Z at " << mark << " of " << size << ", way "
                                              << static_cast<int>(way);
        }
        EXPECT_EQ(FindCaseBlindInText(finder, begin, end) - begin, expected);
      }
    }
  }
}

TEST(CaseBlindFinder, ASearchAnywhereLooksPastACtrlZ) {
  // The finder's other search takes a Ctrl-Z as any other byte.
  const std::string text = std::string(70, '-') + "\x1a" + std::string(70, '-') + "Kite";
  for (const VectorInstructions way : kEveryFinderWay) {
    const char* found = nullptr;
    if (!FindCaseBlindWith(way, false, MakeCaseBlindFinder("kite"), text.data(), text.data() + text.size(), found)) {
      continue;
    }
    EXPECT_EQ(found - text.data(), 141) << "way " << static_cast<int>(way);
  }
}

}  // namespace
}  // namespace orvatrix
