// SPDX-License-Identifier: GPL-3.0-or-later
// The text buffer's contract: what a fill holds, where the carry-over goes, the
// end of the text at Ctrl-Z, and the cap on the length of a held line.
#include "platform/TextBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

std::string Held(const TextBuffer& text) { return std::string(text.Data(), text.Size()); }

TEST(TextBuffer, AFillCarriesOverTheUnfinishedBytesAndReadsOnAfterThem) {
  Scratch scratch;
  scratch.Write("F.TXT", "one\ntwo\nthree\nfour");
  BlockReader file;
  file.Open(scratch.TheDoor(), "F.TXT");
  TextBuffer text(file, 8);
  EXPECT_EQ(text.Fill(0), 8u);
  EXPECT_EQ(Held(text), "one\ntwo\n");
  EXPECT_EQ(text.Data()[-1], '\n') << "the byte before the held bytes reads as a line feed";
  EXPECT_EQ(text.Fill(4), 4u) << "the four bytes after \"one\\n\" are kept at the front";
  EXPECT_EQ(Held(text), "two\nthre");
  EXPECT_EQ(text.Offset(), 4u);
  EXPECT_EQ(text.Fill(4, 2), 2u) << "a fill reads no more than its limit";
  EXPECT_EQ(Held(text), "three\n");
  EXPECT_EQ(text.Fill(6), 4u);
  EXPECT_EQ(Held(text), "four");
  EXPECT_EQ(text.Offset(), 14u);
  EXPECT_FALSE(text.Ended());
  EXPECT_EQ(text.Fill(4), 0u);
  EXPECT_TRUE(text.Ended());
  EXPECT_EQ(text.Size(), 0u);
  EXPECT_EQ(text.Offset(), 18u);
  EXPECT_EQ(text.Fill(0), 0u) << "the end stays";
}

TEST(TextBuffer, CtrlZEndsTheTextForGoodWhileAnEndOfFileMayGoOn) {
  Scratch scratch;
  scratch.Write("Z.TXT", "ab\x1a" "cd");
  scratch.Write("G.TXT", "ab");
  {
    BlockReader file;
    file.Open(scratch.TheDoor(), "Z.TXT");
    TextBuffer text(file, 64);
    text.Fill(0);
    EXPECT_EQ(Held(text), "ab") << "no byte at or after the Ctrl-Z is held";
    EXPECT_EQ(text.Fill(2), 0u);
    EXPECT_TRUE(text.Ended());
    { std::ofstream(scratch.Root() + "/Z.TXT", std::ios::app) << "more"; }
    EXPECT_FALSE(text.ResumeAfterEnd());
    EXPECT_TRUE(text.Ended());
  }
  BlockReader file;
  file.Open(scratch.TheDoor(), "G.TXT");
  TextBuffer text(file, 64);
  text.Fill(0);
  EXPECT_EQ(text.Fill(2), 0u);
  EXPECT_FALSE(text.ResumeAfterEnd()) << "nothing appended yet";
  { std::ofstream(scratch.Root() + "/G.TXT", std::ios::app) << "cd\x1a" "ef"; }
  EXPECT_TRUE(text.ResumeAfterEnd());
  EXPECT_EQ(Held(text), "cd");
  EXPECT_EQ(text.Offset(), 2u);
}

TEST(TextBuffer, GrowsForALongLineUpToItsCapAndNoFurther) {
  struct Case {
    const char* what;
    size_t lineLength;
    bool overCap;
  };
  // Blocks of 16 bytes that may grow to 64 for a line.
  const Case cases[] = {
      {"a line that fits the first block", 10, false},
      {"a line twice the block", 32, false},
      {"a line exactly the cap, with its line end after it", 64, true},
      {"a line over the cap", 200, true},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("L.TXT", std::string(c.lineLength, 'x') + "\nnext\n");
    BlockReader file;
    file.Open(scratch.TheDoor(), "L.TXT");
    TextBuffer text(file, 16, 64);
    text.Fill(0);
    while (std::memchr(text.Data(), '\n', text.Size()) == nullptr && !text.LineOverCap()) text.Fill(0);
    EXPECT_LE(text.Capacity(), 64u) << c.what;
    EXPECT_EQ(text.LineOverCap(), c.overCap) << c.what;
    if (c.overCap) {
      EXPECT_EQ(Held(text), std::string(64, 'x')) << "the line's first cap bytes are held: " << c.what;
      EXPECT_EQ(text.Fill(0), 0u) << "a full buffer at the cap reads nothing: " << c.what;
      ASSERT_TRUE(text.PassOverLine()) << c.what;
      text.Fill(0);
      EXPECT_EQ(Held(text).substr(0, 5), "next\n") << "the line's rest is passed over: " << c.what;
      EXPECT_EQ(text.Offset(), c.lineLength + 1) << c.what;
    } else {
      EXPECT_EQ(Held(text).substr(0, c.lineLength + 1), std::string(c.lineLength, 'x') + "\n") << c.what;
    }
  }
}

TEST(TextBuffer, PassingOverALineWithoutAnEndEndsTheText) {
  Scratch scratch;
  scratch.Write("L.TXT", std::string(100, 'y'));
  BlockReader file;
  file.Open(scratch.TheDoor(), "L.TXT");
  TextBuffer text(file, 16, 32);
  text.Fill(0);
  EXPECT_FALSE(text.PassOverLine());
  EXPECT_TRUE(text.Ended());
  EXPECT_EQ(text.Size(), 0u);
}

}  // namespace
}  // namespace orvatrix

namespace orvatrix {
namespace {

TEST(TextBuffer, PassingOverALineOfAnUncutFileStopsAtACtrlZ) {
  // A file read uncut holds its Ctrl-Z bytes, but passing over a line never
  // passes over one: a Ctrl-Z before the line feed ends the text for good.
  struct Case {
    const char* what;
    std::string text;
    bool passed;
    std::string heldAfter;  // the front of the held bytes after passing over
  };
  const Case cases[] = {
      {"a Ctrl-Z in the first bytes read", "yy\x1a" "yy\nnext\n", false, ""},
      {"a Ctrl-Z in a later fill", std::string(40, 'y') + "\x1a\nnext\n", false, ""},
      {"a Ctrl-Z just after the line feed stays held", std::string(40, 'y') + "\n\x1anext\n", true, "\x1anext\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("L.TXT", c.text);
    BlockReader file;
    file.Open(scratch.TheDoor(), "L.TXT", /*cutAtCtrlZ=*/false);
    TextBuffer text(file, 16, 16);
    text.Fill(0);
    EXPECT_EQ(text.PassOverLine(), c.passed) << c.what;
    if (c.passed) {
      text.Fill(0);
      EXPECT_EQ(Held(text).substr(0, c.heldAfter.size()), c.heldAfter) << c.what;
    } else {
      EXPECT_TRUE(text.Ended()) << c.what;
      EXPECT_EQ(text.Fill(0), 0u) << c.what;
      EXPECT_FALSE(text.ResumeAfterEnd()) << "a text ended by Ctrl-Z stays ended: " << c.what;
    }
  }
}

}  // namespace
}  // namespace orvatrix
