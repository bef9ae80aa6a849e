// SPDX-License-Identifier: GPL-3.0-or-later
// A requested file is read once: it goes out as text while the carriage rule
// looks at each block the sender reads, and a file the rule refuses is cut back
// and sent as 7plus. The reference is the rule over the whole file, decided
// before anything is sent: every reply must be the one that decision gives.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/BlockReader.h"
#include "platform/FaultSeam.h"
#include "platform/FileSystem.h"
#include "services/files/FileLineSender.h"
#include "services/files/SevenPlusDelivery.h"
#include "services/files/TextCarriage.h"
#include "support/CarriageRule.h"
#include "support/MixedBbs.h"
#include "support/SevenPlusDecoder.h"

namespace orvatrix::filetests {
namespace {

using testing::CannotCarryAsText;
using testing::DecodeSevenPlus;
using testing::DecodedSevenPlus;

constexpr size_t kBlock = kSendBlockSize;
// No tagline file and empty trailers: the Signature is the Banner.
constexpr float kTrailerAllowance = 27;
const std::string kGreeting = "Hello, Alice here is the information you requested";

// `length` bytes of CR LF lines of up to 80 bytes; length 0 or at least 2.
std::string LinesOf(size_t length) {
  std::string text;
  uint32_t seed = static_cast<uint32_t>(length);
  while (length - text.size() > 82) {
    seed = seed * 1103515245u + 12345u;
    const size_t width = (seed >> 16) % 80;
    text += std::string(width, static_cast<char>('a' + width % 26)) + "\r\n";
  }
  const size_t left = length - text.size();
  if (left > 0) text += std::string(left - 2, 'z') + "\r\n";
  return text;
}

std::string Line(size_t length, const std::string& end = "\r\n") { return std::string(length, 'L') + end; }

// A file whose disqualifying byte, or line, stands somewhere relative to a
// block edge of `block` bytes.
struct Placement {
  const char* What;
  std::string (*Make)(size_t block);
};

const Placement kPlacements[] = {
    {"plain lines over three blocks", [](size_t b) { return LinesOf(3 * b + 78); }},
    {"8-bit text, TAB and FF", [](size_t b) { return LinesOf(b) + "Gr\xFC\xDF" "e\tund\r\n\fSeite\r\n"; }},
    {"a NUL in the first block", [](size_t b) { return LinesOf(100) + std::string(1, '\0') + LinesOf(2 * b); }},
    {"a NUL as the very last byte", [](size_t b) { return LinesOf(2 * b + 6) + std::string(1, '\0'); }},
    {"a BEL at the second block's first byte", [](size_t b) { return LinesOf(b) + "\x07" + LinesOf(b); }},
    {"an ESC and a DEL past two blocks", [](size_t b) { return LinesOf(2 * b + 40) + "\x1B[1m\x7F\r\n" + LinesOf(300); }},
    {"a line growing over 8,000 bytes across a block edge",
     [](size_t b) { return LinesOf(b - 50) + Line(8001) + LinesOf(b); }},
    {"a line of 8,000 bytes across a block edge", [](size_t b) { return LinesOf(b - 50) + Line(8000) + LinesOf(b); }},
    {"a line of 8,000 bytes whose CR ends a block", [](size_t b) { return LinesOf(b - 8002) + Line(8000) + LinesOf(b); }},
    {"a line of 8,001 bytes whose CR ends a block", [](size_t b) { return LinesOf(b - 8003) + Line(8001) + LinesOf(b); }},
    {"a last line of 8,001 bytes without a line end", [](size_t b) { return LinesOf(b + 10) + Line(8001, ""); }},
    {"a last line of 8,000 bytes and a lone CR", [](size_t b) { return LinesOf(b + 10) + Line(8000, "\r"); }},
    {"a last line of 8,000 bytes and a Ctrl-Z", [](size_t b) { return LinesOf(b + 10) + Line(8000, "\x1A"); }},
    {"a Ctrl-Z in the middle", [](size_t b) { return LinesOf(b + 10) + "\x1A" + LinesOf(b); }},
    {"a Ctrl-Z one byte before the end", [](size_t b) { return LinesOf(2 * b) + "\x1A" + "x"; }},
    {"a Ctrl-Z at the very end", [](size_t b) { return LinesOf(2 * b) + "\x1A"; }},
    {"a Ctrl-Z then CR LF at the end", [](size_t b) { return LinesOf(2 * b) + "\x1A\r\n"; }},
};

// The sender with the rule beside it, at every block size from the smallest (a
// line of 8,000 bytes is longer than the block and goes the long line's way):
// it stops exactly when the whole-file rule refuses the file, and a file that
// goes as text goes as the sender alone sends it.
TEST(OnePassCarriage, TheSenderDecidesAsTheWholeFileRuleAtEveryBlockEdge) {
  for (const size_t block : {kShortestSendBlock, size_t{4096}, size_t{8195}, size_t{65536}}) {
    for (const Placement& placement : kPlacements) {
      SCOPED_TRACE(std::string(placement.What) + ", block " + std::to_string(block));
      const std::string bytes = placement.Make(std::max<size_t>(block, 8100));
      Scratch scratch;
      WriteStandardSetup(scratch);
      scratch.Write("IN.TXT", bytes);
      RunState& state = scratch.State();
      state.Current.ReplyHeader = kHeader;
      state.Current.PartSize = 5000;
      auto send = [&](const char* output, FileCarriageCheck* carriage) {
        state.Writer.Destination.Open(scratch.TheDoor(), output);
        FileReplyCounter counter{1, 0, kTrailerAllowance, 1000};
        BlockReader file;
        file.OpenOrdinary(scratch.TheDoor(), "IN.TXT");
        SendFileLines(state.Current, state.Writer, file, counter, "D1 IN.TXT", std::string_view::npos, block, carriage);
        state.Writer.Destination.Close();
        return scratch.Read(output);
      };
      FileCarriageCheck carriage(bytes.size());
      const std::string checked = send("CHECKED.OUT", &carriage);
      ASSERT_EQ(carriage.CannotCarryAsText(), CannotCarryAsText(bytes));
      if (!CannotCarryAsText(bytes)) {
        EXPECT_TRUE(checked == send("PLAIN.OUT", nullptr));
      }
    }
  }
}

size_t FirstDifferenceAt(const std::string& a, const std::string& b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + static_cast<ptrdiff_t>(std::min(a.size(), b.size())),
                                           b.begin()).first - a.begin());
}

// How a reply is worded: a GET's or a follow-on file's.
struct Wording {
  std::string Name;
  size_t SubjectWidth = std::string::npos;
  bool EmptyLineBeforeSignature = true;
};

// The reply to a request for `bytes`, as the whole-file rule decides it, built
// from the sender and the encoder directly. The file lies in the scratch's
// FILES as `wording.Name`; the part size is `partSize`, a greeting when
// `greeting`.
std::string TwoPassReply(Scratch& scratch, const std::string& bytes, const Wording& wording, float partSize,
                         bool greeting) {
  const std::string tail = "D1 " + wording.Name;
  std::string reply = Crlf({kHeader, ("Accepted > " + tail).substr(0, wording.SubjectWidth)});
  if (greeting) reply += Crlf({kGreeting, ""});
  const float running = greeting ? 60 : 0;
  if (!CannotCarryAsText(bytes)) {
    RunState& state = scratch.State();
    state.Current.ReplyHeader = kHeader;
    state.Current.PartSize = partSize;
    if (NameExists(scratch.TheDoor(), "BODY.OUT")) DeleteFile(scratch.TheDoor(), "BODY.OUT");
    state.Writer.Destination.Open(scratch.TheDoor(), "BODY.OUT");
    FileReplyCounter counter{1, running, kTrailerAllowance,
                             EstimatedParts(static_cast<double>(bytes.size()), kTrailerAllowance, partSize)};
    BlockReader file;
    file.OpenOrdinary(scratch.TheDoor(), "FILES\\" + wording.Name);
    SendFileLines(state.Current, state.Writer, file, counter, tail, wording.SubjectWidth);
    state.Writer.Destination.Close();
    reply += scratch.Read("BODY.OUT");
  } else {
    BlockReader file;
    file.OpenOrdinary(scratch.TheDoor(), "FILES\\" + wording.Name);
    const std::optional<SevenPlusLayout> layout =
        FitSevenPlusLayout(bytes.size(), {partSize, running, kTrailerAllowance});
    EXPECT_TRUE(layout.has_value());
    if (!layout) return reply;
    const SevenPlusFile sevenPlus{SevenPlusDosName(wording.Name), DosDateWord(file.ModifiedLocalTime()), *layout};
    reply += SevenPlusNoticeLine(layout->Parts) + kCRLF;
    uint64_t offset = 0;
    for (uint32_t part = 1; part <= layout->Parts; ++part) {
      if (part > 1) reply += Crlf(Split(static_cast<int>(part), tail, wording.SubjectWidth));
      const uint32_t lines = layout->LinesInPart(part);
      std::string carried = bytes.substr(offset, layout->PartBytes(part));
      offset += carried.size();
      carried.resize(lines * kSevenPlusLineBytes, '\0');
      std::string code(lines * kSevenPlusWrittenLine, ' ');
      EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(carried.data()), lines, 0, code.data());
      reply += SevenPlusHeaderLine(sevenPlus, part) + kCRLF + code + SevenPlusFooterLine(sevenPlus, part) + kCRLF;
    }
  }
  const std::vector<std::string> ending = Ending();
  return reply + Crlf(wording.EmptyLineBeforeSignature ? ending : std::vector<std::string>(ending.begin() + 1, ending.end()));
}

// Whole runs over files of a few blocks: the replies of GET (also to a greeted
// and to a held requester) are byte for byte those of the two-pass decision,
// and a 7plus reply also decodes to the file.
TEST(OnePassCarriage, GetRepliesAreThoseOfTheWholeFileDecision) {
  struct Requester {
    const char* What;
    bool Greeting;
    bool Held;
  };
  const Requester requesters[] = {{"plain", false, false}, {"greeted", true, false}, {"held", false, true}};
  // Each placement once, the requesters in turn.
  bool decodedOne = false;
  for (size_t k = 0; k < std::size(kPlacements); ++k) {
    const Placement& placement = kPlacements[k];
    const Requester& requester = requesters[k % std::size(requesters)];
    {
      SCOPED_TRACE(std::string(placement.What) + ", " + requester.What);
      const std::string bytes = placement.Make(kBlock);
      Scratch scratch;
      WriteStandardSetup(scratch, "30000", "9000000");
      if (requester.Greeting) scratch.SetCallbook({{"N0CALL", std::string("ALICE\0", 6)}});
      if (requester.Held) scratch.Write("ORVAPART.CFG", ".NA 30000 HOLD\r\n");
      scratch.Write("FILES/DATA.TXT", bytes);
      RunMessages(scratch, {Message("GET D1 DATA.TXT")});
      const std::string output = requester.Held ? "30000.OUT" : "REQFIL.OUT";
      EXPECT_EQ(scratch.Exists("REQFIL.OUT"), !requester.Held);
      const std::string reply = scratch.Read(output);
      const std::string expected = TwoPassReply(scratch, bytes, {"DATA.TXT"}, 30000, requester.Greeting);
      EXPECT_EQ(reply.size(), expected.size());
      EXPECT_TRUE(reply == expected) << "first difference at byte " << FirstDifferenceAt(reply, expected);
      // The reply built from the encoder also decodes to the file: shown once,
      // as the test decoder is slow.
      if (CannotCarryAsText(bytes) && !decodedOne) {
        decodedOne = true;
        const DecodedSevenPlus decoded = DecodeSevenPlus(reply);
        ASSERT_TRUE(decoded.Ok()) << decoded.Errors.front();
        EXPECT_TRUE(decoded.Bytes == bytes);
      }
      EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"OK"});
    }
  }
}

// A file that 7plus refuses after its text went out as far as its last byte:
// the reply is the rejection alone.
TEST(OnePassCarriage, ARefusalFoundAtTheLastByteLeavesOnlyTheRejection) {
  Scratch scratch;
  WriteStandardSetup(scratch, "5000", "9000000");
  scratch.Write("FILES/DATA.TXT", LinesOf(3 * kBlock) + std::string(1, '\0'));
  RunMessages(scratch, {Message("GET D1 DATA.TXT"), Message("GET D1 MISSING.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Rejected > D1 DATA.TXT", "Sorry, we were unable to process your request because",
                    "The file you requested, D1 DATA.TXT",
                    "Would take more than 255 7plus parts at the part size of  5000"},
                   Ending(),
                   {kHeader, "Rejected > D1 MISSING.TXT", "Sorry, we were unable to process your request because",
                    "The file you requested, D1 MISSING.TXT", "Is not available, did you request it properly ?"},
                   Ending()}));
  EXPECT_EQ(LoggedOutcomes(scratch), (std::vector<std::string>{"File too large ", "File not found "}));
}

// Batch items and the files of a lettered series, text and binary in turn, the
// binary ones found late: each reply is that of the whole-file decision, and
// the status row shows each follow-on file that goes.
TEST(OnePassCarriage, BatchItemsAndLetteredSeriesAreThoseOfTheWholeFileDecision) {
  Scratch scratch;
  WriteStandardSetup(scratch, "30000", "9000000");
  const std::string text = LinesOf(kBlock + 500);
  const std::string late = LinesOf(kBlock + 500) + "\x01\r\n";
  const std::string longLine = LinesOf(kBlock - 50) + Line(8001) + LinesOf(300);
  Present(scratch, {{"FILES/SET.ZIA", late},
                    {"FILES/SET.ZIB", text},
                    {"FILES/SET.ZIC", longLine},
                    {"FILES/SET.ZID", text + "\x1A"},
                    {"FILES/ONE.TXT", late},
                    {"FILES/TWO.TXT", text}});
  RunMessages(scratch, {Message("GET D1 SET.ZIA"), Message("BATCH", {"D1 ONE.TXT", "D1 TWO.TXT"})});
  const std::string reply = scratch.Read("REQFIL.OUT");
  const Wording followOn{"", 32, false};
  auto followOnNamed = [&](const char* name) {
    Wording wording = followOn;
    wording.Name = name;
    return wording;
  };
  const std::string expected = TwoPassReply(scratch, late, {"SET.ZIA"}, 30000, false) +
                               TwoPassReply(scratch, text, followOnNamed("SET.ZIB"), 30000, false) +
                               TwoPassReply(scratch, longLine, followOnNamed("SET.ZIC"), 30000, false) +
                               TwoPassReply(scratch, text + "\x1A", followOnNamed("SET.ZID"), 30000, false) +
                               TwoPassReply(scratch, late, {"ONE.TXT"}, 30000, false) +
                               TwoPassReply(scratch, text, {"TWO.TXT"}, 30000, false);
  EXPECT_EQ(ReplySubjects(reply), ReplySubjects(expected));
  EXPECT_TRUE(reply == expected) << "first difference at byte " << FirstDifferenceAt(reply, expected);
  const std::string& console = scratch.ConsoleOutput;
  for (const char* name : {"SET.ZIB", "SET.ZIC", "SET.ZID"}) {
    EXPECT_NE(console.find(std::string("SRV:> Automatic batch operation for N0CALL GET D1 ") + name + "\n"),
              std::string::npos)
        << name;
  }
}

// A run that dies while a file's text goes out before the rule refuses it, or
// while that text is cut back (a write whole or torn, the truncate), leaves the
// next run to send the reply once and whole: the output equals an undisturbed
// run's, as the journal holds the output's length at the reply's start.
TEST(OnePassCarriage, ACrashInTheTextBeforeTheCutBackLeavesOneWholeReply) {
  const std::string bytes = LinesOf(kBlock + 300) + std::string(1, '\0');
  const std::filesystem::file_time_type dated = std::filesystem::file_time_type::clock::now();
  auto prepare = [&](Scratch& scratch) {
    WriteStandardSetup(scratch, "30000", "9000000");
    scratch.Write("FILES/DATA.TXT", bytes);
    // The 7plus footer carries the file's date: the same in every scratch.
    std::filesystem::last_write_time(scratch.Root() + "/FILES/DATA.TXT", dated);
    scratch.Write("FILES/NOTE.TXT", "a note\r\n");
    scratch.Write("REQFIL.IN", Crlf(Lines({Message("GET D1 NOTE.TXT"), Message("GET D1 DATA.TXT"),
                                          Message("GET D1 NOTE.TXT")})));
  };
  std::string undisturbed;
  {
    Scratch scratch;
    prepare(scratch);
    ASSERT_EQ(scratch.Run(), 0);
    undisturbed = scratch.Read("REQFIL.OUT");
    ASSERT_NE(undisturbed.find("This file comes as 7plus"), std::string::npos);
  }
  struct Crash {
    DoorCall Kind;
    bool Torn;
  };
  for (const Crash crash : {Crash{DoorCall::Write, false}, Crash{DoorCall::Write, true}, Crash{DoorCall::Truncate, false}}) {
    for (uint64_t nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(DoorCallName(crash.Kind)) + (crash.Torn ? " (torn)" : "") + " #" + std::to_string(nth));
      Scratch scratch;
      prepare(scratch);
      if (testing::RunDyingAt(scratch, "", crash.Kind, nth, crash.Torn) != kFaultSeamCrashStatus) {
        EXPECT_GT(nth, 1u) << "the run makes such a call";
        break;
      }
      ASSERT_EQ(scratch.Run(), 0);
      const std::string output = scratch.Read("REQFIL.OUT");
      EXPECT_TRUE(output == undisturbed) << "first difference at byte " << FirstDifferenceAt(output, undisturbed);
    }
  }
}

// A cut back that fails is a failure of the output file: the error record
// names it, and the reply goes as any unfinished one, the replies before it
// kept.
TEST(OnePassCarriage, ACutBackThatFailsNamesTheOutputAndKeepsTheRepliesBefore) {
  Scratch scratch;
  WriteStandardSetup(scratch, "30000", "9000000");
  scratch.Write("FILES/DATA.TXT", LinesOf(2 * kBlock) + std::string(1, '\0'));
  scratch.Write("FILES/NOTE.TXT", "a note\r\n");
  scratch.Write("REQFIL.IN", Crlf(Lines({Message("GET D1 NOTE.TXT"), Message("GET D1 DATA.TXT")})));
  scratch.Seam.Reset();
  scratch.Seam.Arm(DoorCall::Truncate, 1, EIO);
  const int status = scratch.Run();
  const bool fired = scratch.Seam.Fired();
  scratch.Seam.Reset();
  ASSERT_TRUE(fired);
  EXPECT_NE(status, 0);
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")), Lines({{kHeader, "Accepted > D1 NOTE.TXT", "a note"}, Ending()}));
  EXPECT_NE(scratch.Read("ERROR.LOG").find("Last file opened REQFIL.OUT\r\n"), std::string::npos)
      << scratch.Read("ERROR.LOG");
}

}  // namespace
}  // namespace orvatrix::filetests
