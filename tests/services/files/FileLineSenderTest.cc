// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileLineSender.h"

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "support/CarriageRule.h"
#include "support/SevenPlusDecoder.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "services/files/TextCarriage.h"
#include "text/BbsLineGuard.h"
#include "text/NumberText.h"

namespace orvatrix::filetests {
namespace {

using testing::CannotCarryAsText;

constexpr const char* kTail = "D1 FILE.TXT";
constexpr size_t kBlock = kSendBlockSize;
constexpr size_t kSmallest = kShortestSendBlock;
const std::string kCtrlZ = "\x1a";

// How a reply's counters stand when its first file line comes.
struct Counting {
  const char* Name;
  float PartSize;
  float RunningSize;  // 60 after the greeting
  float TrailerAllowance;
  float EstimatedParts;
  size_t SubjectWidth;
};

const Counting kNoCut = {"no cut", 1e9f, 0, 0, 1, std::string_view::npos};
const Counting kCountings[] = {
    kNoCut,
    {"parts of 100", 100, 0, 30, 1000, std::string_view::npos},
    // Part 2 is the expected last one, where the trailer allowance cuts early.
    {"greeting, the last expected part", 100, 60, 41, 2, std::string_view::npos},
    {"parts of 5000, subjects of 32", 5000, 0, 27, 3, 32},
    // A part size with a fraction, counted in whole numbers all the same, and
    // one past 2^24, where single precision rounds the sums of whole numbers.
    {"parts of 99.5, greeting", 99.5f, 60, 30, 1000, std::string_view::npos},
    {"parts past 2^24", 16777218, 16777215, 0, 5, std::string_view::npos},
};

FileReplyCounter Counter(const Counting& counting) {
  FileReplyCounter counter;
  counter.PartNumber = 1;
  counter.RunningSize = counting.RunningSize;
  counter.TrailerAllowance = counting.TrailerAllowance;
  counter.EstimatedParts = counting.EstimatedParts;
  return counter;
}

// A reply body, and where the counters ended, which the trailer lines and the
// follow-on files depend on.
struct Sent {
  std::string Reply;
  std::string Counters;
  std::string All() const { return Reply + "\n[" + Counters + "]"; }
};

// A scratch with IN.TXT as the file to send and a run state that writes replies
// to a fresh output file each time.
class Sending {
 public:
  explicit Sending(const std::string& contents) {
    WriteStandardSetup(scratch_);
    scratch_.Write("IN.TXT", contents);
    state_ = &scratch_.State();
    state_->Current.ReplyHeader = kHeader;
  }

  // The body as the file service wrote it line by line before whole blocks were
  // sent: each line read whole, counted, then written through WriteBodyLine.
  Sent LineByLine(const Counting& counting) {
    RunState& state = Start(counting);
    FileReplyCounter counter = Counter(counting);
    LineReader file;
    file.OpenOrdinary(scratch_.TheDoor(), "IN.TXT");
    std::string line;
    while (!file.AtEnd()) {
      file.ReadLine(line);
      if (CountLineForCut(counter, WrittenBodyLength(line), counting.PartSize)) {
        WriteContinuationBlock(state.Current, state.Writer, kFileRequestContinuation, counter.PartNumber, kTail,
                               counting.SubjectWidth);
      }
      WriteBodyLine(state.Writer, line);
    }
    return Finish(counter);
  }

  // With `withRule`, the text rule rides along, and the file is read uncut up
  // to its length at open.
  Sent ByBlocks(const Counting& counting, size_t blockSize, bool withRule = false) {
    RunState& state = Start(counting);
    FileReplyCounter counter = Counter(counting);
    BlockReader file;
    file.OpenOrdinary(scratch_.TheDoor(), "IN.TXT");
    FileCarriageCheck carriage(file.LengthAtOpen());
    SendFileLines(state.Current, state.Writer, file, counter, kTail, counting.SubjectWidth, blockSize,
                  withRule ? &carriage : nullptr);
    EXPECT_FALSE(carriage.Refused());
    return Finish(counter);
  }

 private:
  RunState& Start(const Counting& counting) {
    state_->Current.PartSize = counting.PartSize;
    if (NameExists(scratch_.TheDoor(), "REPLY.OUT")) DeleteFile(scratch_.TheDoor(), "REPLY.OUT");
    state_->Writer.Destination.Open(scratch_.TheDoor(), "REPLY.OUT");
    return *state_;
  }

  Sent Finish(const FileReplyCounter& counter) {
    state_->Writer.Destination.Close();
    return {scratch_.Read("REPLY.OUT"),
            "part " + BareNumberText(counter.PartNumber) + ", counted " + BareNumberText(counter.RunningSize)};
  }

  Scratch scratch_;
  RunState* state_;
};

// `length` bytes of whole CR LF lines of up to 80 bytes (length 0 or at least 2).
std::string LinesOfLength(size_t length) {
  std::string text;
  while (length - text.size() > 81) text += std::string(78, 'x') + "\r\n";
  const size_t left = length - text.size();
  if (left > 0) text += std::string(left - 2, 'y') + "\r\n";
  return text;
}

std::string Repeated(const std::string& text, size_t times) {
  std::string all;
  for (size_t k = 0; k < times; ++k) all += text;
  return all;
}

// `count` lines of lengths from 0 to a little over a piece, most ended by CR LF,
// some by LF alone, some beginning with a slash or a command, some with a slash
// inside: whole windows of plain lines beside every kind of line that is not.
std::string MixedLines(size_t count) {
  const char* const starts[] = {"", "", "", "", "/", "/ex", "/AB", " /EX", "x/EX"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  std::string text;
  for (size_t k = 0; k < count; ++k) {
    std::string line = next(4) == 0 ? starts[next(9)] : "";
    line += std::string(next(next(8) == 0 ? 100 : 40), static_cast<char>('a' + k % 26));
    if (next(10) == 0) line.insert(line.size() / 2, "/");
    text += line + (next(12) == 0 ? "\n" : "\r\n");
  }
  return text;
}

TEST(FileLineSender, WritesWhatTheLineRulesGive) {
  const std::string x79(79, 'x');
  struct Case {
    std::string file;
    std::string reply;
    const char* what;
  };
  const Case cases[] = {
      {"", "", "an empty file gives no line"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n", "CR LF lines as they stand"},
      {"one\ntwo\n", "one\r\ntwo\r\n", "LF lines get CR LF"},
      {"one\r\ntwo", "one\r\ntwo\r\n", "the last line lacks its line end"},
      {"one", "one\r\n", "no line end at all"},
      {"a\rb\r\nc\r", "a\rb\r\nc\r\r\n", "a lone CR is part of its line"},
      {"a\r\r\n", "a\r\r\n", "of two CRs before the LF one is the line's"},
      {"\r\n\n\r\n", "\r\n\r\n\r\n", "empty lines"},
      {"ab\x1a" "cd\r\nef\r\n", "ab\r\n", "Ctrl-Z ends the text mid-line"},
      {"ab\r\n\x1a\r\n", "ab\r\n", "Ctrl-Z at the start of a line"},
      {"\x1a" "ab\r\n", "", "Ctrl-Z first"},
      {"/ex\r\n/AB\n /EX\r\n/E\r\n/aBoRt", " /ex\r\n /AB\r\n /EX\r\n/E\r\n /aBoRt\r\n",
       "\"/EX\" and \"/AB\" in any case get the blank, a leading blank or \"/E\" does not"},
      {x79 + "/EX forged\r\n" + x79 + "x/EX\r\n", x79 + " /EX forged\r\n" + x79 + "x/EX\r\n",
       "a command that begins the second piece, and one that does not"},
  };
  for (const Case& c : cases) {
    Sending sending(c.file);
    for (const size_t block : {kSmallest, kSmallest + 1, kSmallest + 2, kBlock}) {
      EXPECT_EQ(sending.ByBlocks(kNoCut, block).Reply, c.reply) << c.what << ", blocks of " << block;
    }
  }
}

TEST(FileLineSender, CutsBeforeTheLineThatPassesThePartSize) {
  // Parts of 10: "12345" counts 5, "67890" 10, "/EXab" with its blank 6 more:
  // 16 > 10 cuts before it and it opens part 2 with 0. The CR LF lines before
  // the cut go out as one run, the guarded line after it on its own.
  Sending sending("12345\r\n67890\r\n/EXab\r\nxyz\r\n");
  const Counting parts = {"parts of 10", 10, 0, 0, 1000, std::string_view::npos};
  const std::string expected =
      Crlf(Lines({{"12345", "67890"}, Split(2, kTail), {" /EXab", "xyz"}}));
  for (const size_t block : {kSmallest, kBlock}) {
    const Sent sent = sending.ByBlocks(parts, block);
    EXPECT_EQ(sent.Reply, expected) << "blocks of " << block;
    EXPECT_EQ(sent.Counters, "part 2, counted 3") << "blocks of " << block;
  }
}

TEST(FileLineSender, SendsTheSameBytesAsLineByLine) {
  struct Case {
    std::string file;
    const char* what;
  };
  const std::string mixed = "first line\r\nsecond\nthird\rstill third\r\n\r\n\n/ex guarded\r\n/Ab also\n /EX not\r\n" +
                            std::string(150, 'w') + "\r\nlast";
  const std::string longLine(3 * 1024 * 1024, 'L');
  // A command every 7 bytes: the pieces of 79 bytes, moved on by each blank,
  // meet one now here, now there, across every block edge.
  const std::string commands = Repeated("/EXyyyy", 3 * 1024 * 1024 / 7);
  const std::string everyPiece = Repeated("/ab" + std::string(75, 'y'), 3 * 1024 * 1024 / 78);
  const Case cases[] = {
      {"", "empty file"},
      {mixed + mixed + mixed, "CR LF, LF, lone CR, empty and guarded lines"},
      {Repeated("a line of some length\r\n", 40), "CR LF lines that cut"},
      {Repeated("a line of some length\n", 40), "LF lines that cut"},
      {Repeated("/EXIT\r\n/abort\r\n", 30), "guarded lines that cut"},
      {Repeated(std::string(99, 'n') + "\r\n", 5) + std::string(101, 'o') + "\r\n", "lines around the part size"},
      {"no line end at all, " + std::string(300, 'z'), "one line without its end"},
      {mixed.substr(0, 40) + kCtrlZ + mixed, "Ctrl-Z mid-line"},
      {"\r\r\r\n\r\n\r\r\n\n\r", "CRs and LFs only"},
      {LinesOfLength(kBlock - 4) + "ab\r\nnext\r\n", "CR LF ends the block"},
      {LinesOfLength(kBlock - 4) + "abc\r\nnext\r\n", "CR at the block edge, LF after it"},
      {LinesOfLength(kBlock - 3) + "ab\nnext\r\n", "LF alone ends the block"},
      {LinesOfLength(kBlock - 2) + "ab\nnext\r\n", "LF first in the next block"},
      {LinesOfLength(kBlock) + "\n\r\nnext\r\n", "empty lines first in the next block"},
      {LinesOfLength(kBlock) + kCtrlZ + "after\r\n", "Ctrl-Z at the start of a block"},
      {LinesOfLength(kBlock - 2) + "/E" + "X\r\n", "a guarded line across the block edge"},
      {std::string(kBlock, 'f') + "\r\nnext\r\n", "a line as long as the block"},
      {std::string(kBlock - 1, 'f') + "\r\nnext\r\n", "a line whose CR ends the block"},
      {std::string(kBlock - 1, 'f') + "\r\r\nnext\r\n", "a line with a lone CR at the block edge"},
      {"short\r\n" + longLine + "\r\nafter\r\n", "a 3 MB line"},
      {"short\r\n" + longLine + "\nafter\r\n", "a 3 MB line ended by LF alone"},
      {"short\r\n/ex" + longLine + "\r\n", "a guarded 3 MB line"},
      {"short\r\n" + longLine + "\r\r\nafter", "a 3 MB line ending in a lone CR"},
      {"short\r\n" + longLine, "a 3 MB line without its line end"},
      {"short\r\n" + longLine + kCtrlZ + "after\r\n", "a 3 MB line ended by Ctrl-Z"},
      {longLine + "\r\n" + longLine + "\r\n" + longLine.substr(0, 10), "3 MB lines one after another"},
      {commands.substr(0, 2000) + "\r\n" + commands.substr(3, 1000) + "\nnext\r\n", "commands along lines"},
      {"short\r\n" + commands + "\r\nafter\r\n", "a 3 MB line with commands along it"},
      {"short\r\n" + commands.substr(1) + "/E", "a 3 MB line with commands, without its line end"},
      {everyPiece + "\r\n" + everyPiece.substr(0, 5000) + "\r\n", "every piece begins with a command"},
      {MixedLines(1500), "plain lines among lines that need more, cut in parts"},
      {Repeated("12345678\r\n", 3000), "short plain lines only"},
  };
  for (const Case& c : cases) {
    Sending sending(c.file);
    // Small blocks put every edge at every place of the short files, and of the
    // pieces of their lines.
    std::vector<size_t> blocks = {kBlock, 4096};
    for (size_t block = kSmallest; block <= kSmallest + 80 && c.file.size() < 100000; ++block) {
      blocks.push_back(block);
    }
    // A file the text rule lets through goes the same with the rule along.
    const bool carried = !CannotCarryAsText(c.file);
    for (const Counting& counting : kCountings) {
      const std::string expected = sending.LineByLine(counting).All();
      for (const size_t block : blocks) {
        EXPECT_EQ(sending.ByBlocks(counting, block).All(), expected)
            << c.what << ", " << counting.Name << ", blocks of " << block;
        if (carried) {
          EXPECT_EQ(sending.ByBlocks(counting, block, true).All(), expected)
              << c.what << ", " << counting.Name << ", blocks of " << block << ", with the text rule";
        }
      }
    }
  }
}

TEST(FileLineSender, AWholeRunSendsAFileWithA3MbLineAs7plus) {
  // A line over 8,000 bytes is more than a BBS takes as text: the file goes as
  // 7plus, in parts of 512 code lines at a part size of 40000, and decodes to
  // the file's bytes.
  Scratch scratch;
  WriteStandardSetup(scratch, "40000", "9000000");
  const std::string file = "before\r\n" + std::string(3 * 1024 * 1024, 'L') + "\r\nafter\r\n";
  scratch.Write("FILES/BIG.TXT", file);
  RunMessages(scratch, {Message("GET D1 BIG.TXT")});
  const std::string reply = scratch.Read("REQFIL.OUT");
  const testing::DecodedSevenPlus decoded = testing::DecodeSevenPlus(reply);
  ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
  EXPECT_TRUE(decoded.Bytes == file);
  EXPECT_EQ(decoded.LinesPerPart, 512u);
  EXPECT_EQ(ReplySubjects(reply).size(), decoded.Parts);
}

// The text rule judges the file as it stood when it was opened, and the text
// sent is that file: bytes appended since are not sent. Without the rule the
// sender reads to the end it finds.
TEST(FileLineSender, WithTheTextRuleSendsTheFileAsItWasOpened) {
  for (const bool withRule : {true, false}) {
    Scratch scratch;
    RunState& state = StateSendingToOut(scratch, "line one\r\nline two\r\n");
    FileReplyCounter counter{1, 0, 27, 1};
    BlockReader file;
    file.OpenOrdinary(scratch.TheDoor(), "IN.TXT");
    AppendToFile(scratch.TheDoor(), "IN.TXT", "line three\r\n");
    FileCarriageCheck carriage(file.LengthAtOpen());
    SendFileLines(state.Current, state.Writer, file, counter, kTail, std::string_view::npos, kBlock,
                  withRule ? &carriage : nullptr);
    state.Writer.Destination.Close();
    if (withRule) {
      EXPECT_FALSE(carriage.CannotCarryAsText());
    }
    EXPECT_EQ(scratch.Read("OUT.TXT"),
              withRule ? "line one\r\nline two\r\n" : "line one\r\nline two\r\nline three\r\n");
  }
}

}  // namespace
}  // namespace orvatrix::filetests
