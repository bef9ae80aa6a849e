#include "services/files/FileLineSender.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reply/ReplyWriter.h"

namespace orvatrix {

namespace {

constexpr size_t kNoSpan = static_cast<size_t>(-1);
constexpr size_t kNoLineFeed = static_cast<size_t>(-1);
// Line feeds are looked for in windows of this many bytes, one bit each.
constexpr size_t kWindow = 64;

// The line feeds, carriage returns and slashes of a window, one bit a byte
// from the lowest.
struct WindowBytes {
  uint64_t LineFeeds = 0;
  uint64_t CarriageReturns = 0;
  uint64_t Slashes = 0;
};

// Those among the first `length` bytes (at most kWindow). A whole window takes
// twelve vector compares with SSE2 (every x86-64); a shorter one, or any
// without SSE2, a plain loop.
inline WindowBytes ScanWindow(const char* bytes, size_t length) {
  WindowBytes found;
#if defined(__SSE2__)
  if (length >= kWindow) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i slash = _mm_set1_epi8('/');
    auto bits = [](__m128i matches, size_t quarter) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(matches))) << quarter;
    };
    for (size_t quarter = 0; quarter < kWindow; quarter += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + quarter));
      found.LineFeeds |= bits(_mm_cmpeq_epi8(chunk, lineFeed), quarter);
      found.CarriageReturns |= bits(_mm_cmpeq_epi8(chunk, carriageReturn), quarter);
      found.Slashes |= bits(_mm_cmpeq_epi8(chunk, slash), quarter);
    }
    return found;
  }
#endif
  length = std::min(length, kWindow);
  for (size_t k = 0; k < length; ++k) {
    found.LineFeeds |= static_cast<uint64_t>(bytes[k] == '\n') << k;
    found.CarriageReturns |= static_cast<uint64_t>(bytes[k] == '\r') << k;
    found.Slashes |= static_cast<uint64_t>(bytes[k] == '/') << k;
  }
  return found;
}

// The bits set in `bits`. std::popcount becomes a library call where the build
// may not assume the POPCNT instruction, as for the x86-64 baseline.
inline size_t BitCount(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<size_t>((bits * 0x0101010101010101u) >> 56);
}

// Single precision holds every whole number below this exactly.
constexpr float kExactWholeNumbers = 16777216.0f;

// One sending of a file. The block holds the bytes of the file from
// `BlockOffset` on; [Next, End) are not yet sent. [SpanStart, Next) are whole
// lines, each ended by CR LF, that have been counted and go out as they stand
// when the span ends: before anything else is written and before the block is
// read again. The line feeds of the block are found one window at a time:
// `Window.LineFeeds` holds those of the window at `WindowStart` not yet taken,
// and no byte before the window is a line feed not yet taken.
struct LineSender {
  RunState& State;
  BlockReader& File;
  FileReplyCounter& Counter;
  std::string_view SubjectTail;
  size_t SubjectWidth;
  float PartSize;
  size_t Capacity;
  // Capacity bytes, after one byte that stays a line feed: the byte before the
  // LF of any line in the block is then a CR exactly when the line ends with CR
  // LF, an empty line at the front of the block included.
  char* Block;
  uint64_t BlockOffset = 0;
  size_t Next = 0;
  size_t End = 0;
  size_t SpanStart = kNoSpan;
  bool TextEnded = false;
  size_t WindowStart = 0;
  WindowBytes Window{};

  // Looks for line feeds from `from` on, in a block whose contents changed.
  void ScanFrom(size_t from) {
    WindowStart = from;
    Window = ScanWindow(Block + from, End - from);
  }

  // The next line feed of the block, or kNoLineFeed when the block has no more.
  size_t NextLineFeed() {
    while (Window.LineFeeds == 0) {
      if (End - WindowStart <= kWindow) return kNoLineFeed;
      ScanFrom(WindowStart + kWindow);
    }
    const size_t at = WindowStart + static_cast<size_t>(std::countr_zero(Window.LineFeeds));
    Window.LineFeeds &= Window.LineFeeds - 1;
    return at;
  }

  // Takes at once the lines from `next` to the last line feed of the window
  // when every one of them is already as the reply wants it and they all fit in
  // the part: most windows of a text file. Their lengths add up to the bytes
  // taken less the CR LF of each. Only for a whole-number running size, whose
  // sums stay exact, so that the result is what counting them one by one gives.
  bool TakeWindowOfLines(size_t& next, float& running) {
    const uint64_t lineFeeds = Window.LineFeeds;
    if (lineFeeds == 0) return false;
    const uint64_t crBefore = (Window.CarriageReturns << 1) | static_cast<uint64_t>(Block[WindowStart - 1] == '\r');
    // The lines after the first begin inside the window, and are shorter than a
    // piece: a slash anywhere else cannot begin a command.
    if ((lineFeeds & ~crBefore) != 0 || (Window.Slashes & (lineFeeds << 1)) != 0) return false;
    const size_t firstLineFeed = WindowStart + static_cast<size_t>(std::countr_zero(lineFeeds));
    if (NeedsBodyLineGuard(std::string_view(Block + next, firstLineFeed - 1 - next))) return false;
    const size_t after = WindowStart + kWindow - static_cast<size_t>(std::countl_zero(lineFeeds));
    const size_t lines = BitCount(lineFeeds);
    const float counted = running + static_cast<float>(after - next - 2 * lines);
    if (counted > PartSize) return false;
    running = counted;
    next = after;
    Window.LineFeeds = 0;
    return true;
  }

  void EndSpan() {
    if (SpanStart == kNoSpan) return;
    State.ReplyDestination.Write(std::string_view(Block + SpanStart, Next - SpanStart));
    SpanStart = kNoSpan;
  }

  // Counts a line of `writtenLength` characters that is about to be written;
  // when it begins a new part, the ContinuationBlock comes first.
  void CountLine(uint64_t writtenLength) {
    if (!CountLineForCut(Counter, static_cast<size_t>(writtenLength), PartSize)) return;
    EndSpan();
    WriteContinuationBlock(State, kFileRequestContinuation, Counter.PartNumber, SubjectTail, SubjectWidth);
  }

  // Takes the lines from Next on into the span for as long as they are already
  // as the reply wants them and are counted without a cut: most lines of a text
  // file. Does what CountLineForCut would do for them, with the running size
  // held in a register. Returns the line feed of the first line it leaves to
  // SendLine, or kNoLineFeed when the block holds no more line feeds.
  size_t TakePlainLines() {
    float running = Counter.RunningSize;
    // The last part also makes room for the trailer allowance; a line that
    // brings it into play is left to CountLineForCut, and so is every line of
    // it, whose running size may have a fraction.
    const bool lastPart = Counter.PartNumber == Counter.EstimatedParts;
    const float allowance = lastPart ? Counter.TrailerAllowance : 0.0f;
    const bool wholeWindows = !lastPart && PartSize + static_cast<float>(Capacity) < kExactWholeNumbers;
    size_t next = Next;
    size_t lineFeed;
    for (;;) {
      if (Window.LineFeeds == 0) {
        if (End - WindowStart <= kWindow) {
          lineFeed = kNoLineFeed;
          break;
        }
        ScanFrom(WindowStart + kWindow);
        if (wholeWindows) TakeWindowOfLines(next, running);
        continue;
      }
      lineFeed = NextLineFeed();
      if (Block[lineFeed - 1] != '\r') break;
      const std::string_view text(Block + next, lineFeed - 1 - next);
      const float counted = running + static_cast<float>(text.size());
      if (counted > PartSize || counted + allowance > PartSize || NeedsBodyLineGuard(text)) break;
      running = counted;
      next = lineFeed + 1;
    }
    if (next != Next) {
      if (SpanStart == kNoSpan) SpanStart = Next;
      Next = next;
      Counter.RunningSize = running;
    }
    return lineFeed;
  }

  // The line from Next up to the LF at `lineFeed`, all of it in the block.
  void SendLine(size_t lineFeed) {
    const bool crLf = Block[lineFeed - 1] == '\r';
    const std::string_view text(Block + Next, lineFeed - Next - (crLf ? 1 : 0));
    const bool guarded = NeedsBodyLineGuard(text);
    CountLine(guarded ? WrittenBodyLength(text) : text.size());
    if (crLf && !guarded) {
      if (SpanStart == kNoSpan) SpanStart = Next;
    } else {
      EndSpan();
      WriteBodyLine(State, text);
    }
    Next = lineFeed + 1;
  }

  // The last line, which lacks its line end: the rest of the block.
  void SendLastLine() {
    const std::string_view text(Block + Next, End - Next);
    CountLine(WrittenBodyLength(text));
    WriteBodyLine(State, text);
    Next = End;
  }

  // Keeps the bytes of the block from `from` on at its front and fills it up
  // with at most `limit` more bytes of the file; false when none came.
  bool KeepAndReadOn(size_t from, uint64_t limit) {
    std::memmove(Block, Block + from, End - from);
    BlockOffset += from;
    End -= from;
    const size_t got = File.Read(Block + End, static_cast<size_t>(std::min<uint64_t>(Capacity - End, limit)));
    End += got;
    return got > 0;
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
    }
  }

  // Writes the text of the measured line, read again from its start, with the
  // blank before each piece that gets one. False when the file was cut short
  // since it was measured.
  bool WriteLongLine(uint64_t lineStart, uint64_t textLength) {
    AppendFile& reply = State.ReplyDestination;
    const uint64_t textEnd = lineStart + textLength;
    auto bytes = [&](uint64_t from, uint64_t to) {
      return std::string_view(Block + (from - BlockOffset), static_cast<size_t>(to - from));
    };
    File.Seek(lineStart);
    BlockOffset = lineStart;
    End = 0;
    PieceWalk walk{lineStart};
    uint64_t written = lineStart;
    while (written < textEnd) {
      if (!KeepAndReadOn(static_cast<size_t>(written - BlockOffset), textEnd - (BlockOffset + End))) return false;
      const uint64_t available = BlockOffset + End;
      WalkPieces(walk, available, textEnd, [&](uint64_t piece) {
        reply.Write(bytes(written, piece));
        reply.Write(" ");
        written = piece;
      });
      // What lies before the next piece not yet looked at is settled.
      const uint64_t settled = std::min(walk.NextPiece, available);
      reply.Write(bytes(written, settled));
      written = settled;
    }
    return true;
  }

  // The block is full with the start of one line. It is measured by reading on
  // to its end, counted, then read again from its start and written, and
  // sending goes on after its line end.
  void SendLongLine() {
    const uint64_t lineStart = BlockOffset;
    const LongLine line = MeasureLongLine();
    CountLine(line.TextLength + line.Blanks);
    const bool whole = WriteLongLine(lineStart, line.TextLength);
    State.ReplyDestination.Write(kCRLF);

    Next = End = 0;
    ScanFrom(0);
    TextEnded = !whole || !line.EndedByLineFeed;
    if (TextEnded) return;
    BlockOffset = line.NextLine;
    File.Seek(BlockOffset);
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

void SendFileLines(RunState& state, BlockReader& file, FileReplyCounter& counter, std::string_view subjectTail,
                   size_t subjectWidth, size_t blockSize) {
  const size_t capacity = std::max(blockSize, kShortestSendBlock);
  std::unique_ptr<char[]> storage = std::make_unique_for_overwrite<char[]>(capacity + 1);
  storage[0] = '\n';
  LineSender sender{state, file, counter, subjectTail, subjectWidth, state.Request.PartSize, capacity,
                    storage.get() + 1};
  sender.Send();
}

}  // namespace orvatrix
