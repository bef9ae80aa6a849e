// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileLineSender.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/RunError.h"
#include "platform/TextBuffer.h"
#include "text/AsciiText.h"
#include "text/ByteMasks.h"
#include "text/PlainLineStretch.h"
#include "text/UncarriedBytes.h"

#include "reply/ReplyWriter.h"

namespace orvatrix {

namespace {

constexpr size_t kNoSpan = static_cast<size_t>(-1);
constexpr size_t kNoLineFeed = static_cast<size_t>(-1);
constexpr size_t kWindow = kMaskWindow;
// Windows are classified this many at a time, the masks of 128 bytes: most
// lines are taken by the look at whole stretches, and the windows serve the
// few lines before each cut.
constexpr size_t kChunkWindows = 2;

// Thrown when the text shows that it cannot go as text; the sending ends.
struct CarriageRefused {};

// Single precision holds every whole number below this exactly.
constexpr float kExactWholeNumbers = 16777216.0f;

// One sending of a file. The block is the text buffer's, of one size that
// never grows, and holds the bytes of the file from `BlockOffset` on; [Next,
// End) are not yet sent. [SpanStart, Next) are whole
// lines, each ended by CR LF, that have been counted and go out as they stand
// when the span ends: lent to the reply, in its place before anything written
// after it, and given back before the block changes. The line feeds of the block
// are found one window at a time: `LineFeeds` holds those of the window
// at `WindowStart` not yet taken, and no byte before the window is a line feed
// not yet taken. The masks of the windows from `ChunkStart` on are classified
// `ChunkWindows` at a time, each byte of a block once.
struct LineSender {
  ReplyWriter& Writer;
  BlockReader& File;
  TextBuffer& Text;
  FileReplyCounter& Counter;
  ContinuationBlockWriter& Continuations;
  float PartSize;
  size_t Capacity;
  WindowMasks* Masks;  // kChunkWindows of them
  FileCarriageCheck* Carriage;
  // Where reading stops: with the rule, the length at open, and the bytes come
  // uncut, since every Ctrl-Z is also a byte the look finds.
  uint64_t TextLimit;
  // The text buffer's bytes, after the byte that reads as a line feed: the byte
  // before the LF of any line in the block is then a CR exactly when the line
  // ends with CR LF, an empty line at the front of the block included.
  char* Block = nullptr;
  uint64_t BlockOffset = 0;
  size_t Next = 0;
  size_t End = 0;
  size_t SpanStart = kNoSpan;
  bool TextEnded = false;
  size_t ChunkStart = 0;
  size_t ChunkWindows = 0;
  size_t WindowStart = 0;
  // The masks of the window at WindowStart (in Masks or ShortWindow), and its
  // line feeds not yet taken.
  const WindowMasks* Window = nullptr;
  uint64_t LineFeeds = 0;
  WindowMasks ShortWindow{};

  // The masks of the window at WindowStart, from the chunk when it has them.
  void LoadWindow() {
    const size_t index = (WindowStart - ChunkStart) / kWindow;
    if (WindowStart >= ChunkStart && index < ChunkWindows) {
      Window = Masks + index;
    } else if (const size_t whole = (End - WindowStart) / kWindow; whole == 0) {
      ChunkWindows = 0;
      ShortWindow = ClassifyShortWindow(Block + WindowStart, End - WindowStart);
      Window = &ShortWindow;
    } else {
      ChunkStart = WindowStart;
      ChunkWindows = std::min(whole, kChunkWindows);
      ClassifyWindows(Block + ChunkStart, ChunkWindows, Masks);
      Window = Masks;
    }
    LineFeeds = Window->LineFeeds;
    if (Carriage != nullptr && Window->Uncarried != 0) Refuse();
  }

  [[noreturn]] void Refuse() {
    Carriage->Refuse();
    throw CarriageRefused{};
  }

  // The longest line a line taken as it stands may have.
  size_t LongestPlainLine() const { return Carriage != nullptr ? kLongestCarriedLine : SIZE_MAX; }

  // Looks for line feeds from `from` on, in a block whose contents changed.
  void ScanFrom(size_t from) {
    WindowStart = from;
    ChunkWindows = 0;
    LoadWindow();
  }

  // Goes on to the next window; false when the block has none.
  bool NextWindow() {
    if (End - WindowStart <= kWindow) return false;
    WindowStart += kWindow;
    LoadWindow();
    return true;
  }

  // The next line feed of the block, or kNoLineFeed when the block has no more.
  size_t NextLineFeed() {
    while (LineFeeds == 0) {
      if (!NextWindow()) return kNoLineFeed;
    }
    const size_t at = WindowStart + static_cast<size_t>(std::countr_zero(LineFeeds));
    LineFeeds &= LineFeeds - 1;
    return at;
  }

  // Takes at once the lines from `next` to the last line feed of a window just
  // loaded when every one of them is already as the reply wants it and they all
  // fit in the part: most windows of a text file. Their lengths add up to the
  // bytes taken less the CR LF of each.
  void TakeWindowOfLines(size_t& next, int64_t& running, int64_t limit) {
    const uint64_t lineFeeds = LineFeeds;
    if (lineFeeds == 0) return;
    const uint64_t crBefore = (Window->CarriageReturns << 1) | static_cast<uint64_t>(Block[WindowStart - 1] == '\r');
    // The lines after the first begin inside the window, and are shorter than a
    // piece: a slash anywhere else cannot begin a command.
    if ((lineFeeds & ~crBefore) != 0 || (Window->Slashes & (lineFeeds << 1)) != 0) return;
    const size_t firstLineFeed = WindowStart + static_cast<size_t>(std::countr_zero(lineFeeds));
    const std::string_view firstLine(Block + next, firstLineFeed - 1 - next);
    if (firstLine.size() > LongestPlainLine() || NeedsBodyLineGuard(firstLine)) return;
    const size_t after = WindowStart + kWindow - static_cast<size_t>(std::countl_zero(lineFeeds));
    const int64_t counted = running + static_cast<int64_t>(after - next - 2 * size_t{Window->LineFeedCount});
    if (counted > limit) return;
    running = counted;
    next = after;
    LineFeeds = 0;
  }

  // Whether the lines of this part may be counted in whole numbers: its running
  // size is one, no trailer allowance can bring in a half (the part is not the
  // last expected), and every sum the counting makes (a running size of at most
  // the part size, or the greeting's, plus a line of at most the block) stays
  // below 2^24, where single precision adds whole numbers exactly. A whole
  // number then passes the part size exactly when it passes its whole part, so
  // counting in integers cuts where counting in floats does.
  bool CountsInWholeNumbers() const {
    const float running = Counter.RunningSize;
    return Counter.PartNumber != Counter.EstimatedParts && std::isfinite(PartSize) && PartSize > -kExactWholeNumbers &&
           running >= 0 && running == std::floor(running) &&
           std::max(PartSize, running) + static_cast<float>(Capacity) < kExactWholeNumbers;
  }

  // Takes the lines from Next on into the span for as long as they are already
  // as the reply wants them and are counted without a cut: most lines of a text
  // file. Does what CountLineForCut would do for them, with the running size
  // held in a register. Returns the line feed of the first line it leaves to
  // SendLine, or kNoLineFeed when the block holds no more line feeds.
  size_t TakePlainLines() {
    return CountsInWholeNumbers() ? TakePlainLinesCounted<true>() : TakePlainLinesCounted<false>();
  }

  // `Whole`: in integers, and whole windows at a time. Otherwise in single
  // precision as CountLineForCut does, where the last expected part also makes
  // room for the trailer allowance: a line that brings it into play is left to
  // CountLineForCut.
  template <bool Whole>
  size_t TakePlainLinesCounted() {
    using Count = std::conditional_t<Whole, int64_t, float>;
    if constexpr (Whole) TakePlainStretches();
    Count running = static_cast<Count>(Counter.RunningSize);
    const Count limit = Whole ? static_cast<Count>(std::floor(PartSize)) : static_cast<Count>(PartSize);
    const float allowance = Counter.PartNumber == Counter.EstimatedParts ? Counter.TrailerAllowance : 0.0f;
    size_t next = Next;
    size_t lineFeed;
    for (;;) {
      if (LineFeeds == 0) {
        if (!NextWindow()) {
          lineFeed = kNoLineFeed;
          break;
        }
        if constexpr (Whole) TakeWindowOfLines(next, running, limit);
        continue;
      }
      lineFeed = NextLineFeed();
      if (Block[lineFeed - 1] != '\r') break;
      const std::string_view text(Block + next, lineFeed - 1 - next);
      const Count counted = running + static_cast<Count>(text.size());
      if (counted > limit || text.size() > LongestPlainLine() || NeedsBodyLineGuard(text)) break;
      if constexpr (!Whole) {
        if (counted + allowance > limit) break;
      }
      running = counted;
      next = lineFeed + 1;
    }
    if (next != Next) {
      if (SpanStart == kNoSpan) SpanStart = Next;
      Next = next;
      Counter.RunningSize = static_cast<float>(running);
    }
    return lineFeed;
  }

  // Takes the lines from Next on, as many whole stretches at a time as the part
  // has room for, while they are already as the reply wants them: none can pass
  // the part size while the bytes looked at are no more than the room left,
  // since a line counts its bytes less its CR LF. Counted in whole numbers.
  void TakePlainStretches() {
    const int64_t limit = static_cast<int64_t>(std::floor(PartSize));
    int64_t running = static_cast<int64_t>(Counter.RunningSize);
    size_t next = Next;
    for (;;) {
      const int64_t room = limit - running;
      if (room < static_cast<int64_t>(kStretchWindow) || End - next < kStretchWindow) break;
      const size_t length = std::min(End - next, static_cast<size_t>(room));
      const PlainLineStretch stretch = ScanPlainLines(Block + next, length, LongestPlainLine());
      if (Carriage != nullptr && stretch.HoldsUncarried) Refuse();
      running += static_cast<int64_t>(stretch.LinesEnd) - 2 * int64_t{stretch.Lines};
      next += stretch.LinesEnd;
      if (stretch.Broken || stretch.LinesEnd == 0) break;
    }
    if (next == Next) return;
    if (SpanStart == kNoSpan) SpanStart = Next;
    Next = next;
    Counter.RunningSize = static_cast<float>(running);
    ScanFrom(Next);
  }

  void EndSpan() {
    if (SpanStart == kNoSpan) return;
    Writer.Destination.WriteBorrowed(std::string_view(Block + SpanStart, Next - SpanStart));
    SpanStart = kNoSpan;
  }

  // Counts a line of `writtenLength` characters that is about to be written;
  // when it begins a new part, the ContinuationBlock comes first.
  void CountLine(uint64_t writtenLength) {
    if (!CountLineForCut(Counter, static_cast<size_t>(writtenLength), PartSize)) return;
    EndSpan();
    Continuations.Write(Writer, Counter.PartNumber);
  }

  // The line from Next up to the LF at `lineFeed`, all of it in the block.
  void SendLine(size_t lineFeed) {
    const bool crLf = Block[lineFeed - 1] == '\r';
    const std::string_view text(Block + Next, lineFeed - Next - (crLf ? 1 : 0));
    if (Carriage != nullptr && text.size() > kLongestCarriedLine) Refuse();
    const bool guarded = NeedsBodyLineGuard(text);
    CountLine(guarded ? WrittenBodyLength(text) : text.size());
    if (crLf && !guarded) {
      if (SpanStart == kNoSpan) SpanStart = Next;
    } else {
      EndSpan();
      WriteBodyLine(Writer, text);
    }
    Next = lineFeed + 1;
  }

  // The last line, which lacks its line end: the rest of the block.
  void SendLastLine() {
    const std::string_view text(Block + Next, End - Next);
    if (Carriage != nullptr && text.size() > kLongestCarriedLine) Refuse();
    CountLine(WrittenBodyLength(text));
    WriteBodyLine(Writer, text);
    Next = End;
  }

  // Keeps the bytes of the block from `from` on at its front and fills it up
  // with at most `limit` more bytes of the file; false when none came. What the
  // reply borrowed of the block goes out first.
  bool KeepAndReadOn(size_t from, uint64_t limit) {
    Writer.Destination.ReturnBorrowed();
    const uint64_t heldEnd = Text.Offset() + Text.Size();
    const size_t got = Text.Fill(from, std::min(limit, TextLimit - std::min(TextLimit, heldEnd)));
    Block = Text.Data();
    BlockOffset = Text.Offset();
    End = Text.Size();
    if (Carriage != nullptr) {
      // The file's last byte ends its text when it is a Ctrl-Z; any other
      // Ctrl-Z is a byte the rule refuses.
      if (End > 0 && BlockOffset + End == TextLimit && Block[End - 1] == kTextEndByte) --End;
      Carriage->ReadUpTo(BlockOffset + End);
    }
    return got > 0;
  }

  // Empties the block; reading goes on at file offset `offset`.
  void ReadAgainFrom(uint64_t offset) {
    File.Seek(offset);
    Text.Restart(offset);
    BlockOffset = offset;
    End = 0;
  }

  // Moves the unsent rest to the front of the block and fills the block up.
  // The rest holds no line feed, so the look goes on after it.
  void ReadOn() {
    const size_t rest = End - Next;
    if (!KeepAndReadOn(Next, UINT64_MAX)) TextEnded = true;
    Next = 0;
    ScanFrom(rest);
  }

  // The pieces of a long line as the BBS reads it written, walked while the
  // line passes through the block: a piece that begins with a command gets a
  // blank, which counts in it, so the next piece begins a byte earlier.
  struct PieceWalk {
    uint64_t NextPiece;  // file offset where the next piece begins
    uint64_t Blanks = 0;
  };

  // Takes every piece that begins before `textEnd` (a file offset; the end of
  // the line's text, or past it while unknown) whose bytes the block holds up to
  // `available`, whole or to the end of the text. `onBlank` is told the offset
  // of each piece that gets a blank.
  template <typename OnBlank>
  void WalkPieces(PieceWalk& walk, uint64_t available, uint64_t textEnd, OnBlank onBlank) {
    while (walk.NextPiece < textEnd) {
      const uint64_t pieceEnd = std::min(walk.NextPiece + kBbsLinePiece, textEnd);
      if (pieceEnd > available) return;
      // A text no longer than one piece needs the guard exactly when it begins
      // with a command.
      if (NeedsBodyLineGuard(std::string_view(Block + (walk.NextPiece - BlockOffset), pieceEnd - walk.NextPiece))) {
        onBlank(walk.NextPiece);
        ++walk.Blanks;
        walk.NextPiece += kBbsLinePiece - 1;
      } else {
        walk.NextPiece += kBbsLinePiece;
      }
    }
  }

  struct LongLine {
    uint64_t TextLength;
    uint64_t Blanks;
    bool EndedByLineFeed;
    uint64_t NextLine;  // where the line after it begins
  };

  // Reads on from a block full with the start of one line to the line's end,
  // keeping only the rest of the piece not yet looked at.
  LongLine MeasureLongLine() {
    const uint64_t lineStart = BlockOffset;
    PieceWalk walk{lineStart};
    size_t scanned = End;
    char last = '\n';
    bool more = true;
    for (;;) {
      const void* lineFeed = std::memchr(Block + scanned, '\n', End - scanned);
      if (lineFeed != nullptr || !more) {
        const size_t lineEnd = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - Block) : End;
        const char before = lineEnd > 0 ? Block[lineEnd - 1] : last;
        const uint64_t textEnd = BlockOffset + lineEnd - (lineFeed && before == '\r' ? 1 : 0);
        WalkPieces(walk, textEnd, textEnd, [](uint64_t) {});
        return {textEnd - lineStart, walk.Blanks, lineFeed != nullptr, BlockOffset + lineEnd + 1};
      }
      WalkPieces(walk, BlockOffset + End, UINT64_MAX, [](uint64_t) {});
      last = Block[End - 1];
      const size_t from = static_cast<size_t>(std::min<uint64_t>(walk.NextPiece - BlockOffset, End));
      scanned = End - from;
      more = KeepAndReadOn(from, UINT64_MAX);
      // Only a block shorter than a line too long gets here while the text is
      // looked at by the rule, and its line bytes are not classified.
      if (Carriage != nullptr && HoldsUncarriedByte(std::string_view(Block + scanned, End - scanned))) Refuse();
    }
  }

  // Writes the text of the measured line, read again from its start, with the
  // blank before each piece that gets one. False when the file was cut short
  // since it was measured.
  bool WriteLongLine(uint64_t lineStart, uint64_t textLength) {
    AppendFile& reply = Writer.Destination;
    const uint64_t textEnd = lineStart + textLength;
    auto bytes = [&](uint64_t from, uint64_t to) {
      return std::string_view(Block + (from - BlockOffset), static_cast<size_t>(to - from));
    };
    ReadAgainFrom(lineStart);
    PieceWalk walk{lineStart};
    uint64_t written = lineStart;
    while (written < textEnd) {
      if (!KeepAndReadOn(static_cast<size_t>(written - BlockOffset), textEnd - (BlockOffset + End))) return false;
      const uint64_t available = BlockOffset + End;
      WalkPieces(walk, available, textEnd, [&](uint64_t piece) {
        reply.WriteBorrowed(bytes(written, piece));
        reply.Write(" ");
        written = piece;
      });
      // What lies before the next piece not yet looked at is settled.
      const uint64_t settled = std::min(walk.NextPiece, available);
      reply.WriteBorrowed(bytes(written, settled));
      written = settled;
    }
    return true;
  }

  // The block is full with the start of one line. It is measured by reading on
  // to its end, counted, then read again from its start and written, and
  // sending goes on after its line end.
  void SendLongLine() {
    // The line's text holds at least the whole block less a CR.
    if (Carriage != nullptr && Capacity - 1 > kLongestCarriedLine) Refuse();
    const uint64_t lineStart = BlockOffset;
    const LongLine line = MeasureLongLine();
    if (Carriage != nullptr && line.TextLength > kLongestCarriedLine) Refuse();
    CountLine(line.TextLength + line.Blanks);
    const bool whole = WriteLongLine(lineStart, line.TextLength);
    Writer.Destination.Write(kCRLF);

    Next = End = 0;
    ScanFrom(0);
    TextEnded = !whole || !line.EndedByLineFeed;
    if (TextEnded) return;
    ReadAgainFrom(line.NextLine);
  }

  void Send() {
    for (;;) {
      if (const size_t lineFeed = TakePlainLines(); lineFeed != kNoLineFeed) {
        SendLine(lineFeed);
        continue;
      }
      EndSpan();
      if (TextEnded) break;
      if (Next > 0 || End < Capacity) {
        ReadOn();
      } else {
        SendLongLine();
      }
    }
    if (Next < End) SendLastLine();
  }
};

}  // namespace

void SendFileLines(const Request& request, ReplyWriter& writer, BlockReader& file, FileReplyCounter& counter,
                   std::string_view subjectTail, size_t subjectWidth, size_t blockSize, FileCarriageCheck* carriage) {
  const size_t capacity = std::max(blockSize, kShortestSendBlock);
  TextBuffer text(file, capacity);
  std::unique_ptr<WindowMasks[]> masks = std::make_unique_for_overwrite<WindowMasks[]>(kChunkWindows);
  // The reply borrows spans of the block: it gives them back before the block
  // goes, also when a failure ends the sending.
  struct ReturnFirst {
    AppendFile& Reply;
    ~ReturnFirst() {
      try {
        Reply.ReturnBorrowed();
      } catch (const RunError&) {
        // The failure that ends the sending is the one reported.
      }
    }
  } returnFirst{writer.Destination};
  if (carriage != nullptr) file.CutAtCtrlZ(false);
  const uint64_t textLimit = carriage != nullptr ? file.LengthAtOpen() : UINT64_MAX;
  ContinuationBlockWriter continuations(request, kFileRequestContinuation, subjectTail, subjectWidth);
  LineSender sender{writer,           file,     text,        counter,  continuations,
                    request.PartSize, capacity, masks.get(), carriage, textLimit};
  try {
    sender.Send();
  } catch (const CarriageRefused&) {
    // What was written of the reply is for the caller to cut back.
  }
  writer.Destination.ReturnBorrowed();
}

}  // namespace orvatrix
