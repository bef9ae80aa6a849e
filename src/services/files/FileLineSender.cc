#include "services/files/FileLineSender.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvatrix {

namespace {

// The guard looks at the first three bytes of a line.
constexpr size_t kShortestBlock = 3;
constexpr size_t kNoSpan = static_cast<size_t>(-1);
constexpr size_t kNoLineFeed = static_cast<size_t>(-1);
// Line feeds are looked for in windows of this many bytes, one bit each.
constexpr size_t kWindow = 64;

// The line feeds among the first `length` bytes (at most kWindow), as bits from
// the lowest. A whole window takes four vector compares with SSE2 (every
// x86-64); a shorter one, or any without SSE2, a plain loop.
uint64_t LineFeedBits(const char* bytes, size_t length) {
  uint64_t bits = 0;
#if defined(__SSE2__)
  if (length >= kWindow) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (size_t quarter = 0; quarter < kWindow; quarter += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + quarter));
      bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed))))
              << quarter;
    }
    return bits;
  }
#endif
  length = std::min(length, kWindow);
  for (size_t k = 0; k < length; ++k) bits |= static_cast<uint64_t>(bytes[k] == '\n') << k;
  return bits;
}

// One sending of a file. The block holds the bytes of the file from
// `BlockOffset` on; [Next, End) are not yet sent. [SpanStart, Next) are whole
// lines, each ended by CR LF, that have been counted and go out as they stand
// when the span ends: before anything else is written and before the block is
// read again. The line feeds of the block are found one window at a time:
// `WindowBits` holds those of the window at `WindowStart` not yet taken, and no
// byte before the window is a line feed not yet taken.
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
  uint64_t WindowBits = 0;

  // Looks for line feeds from `from` on, in a block whose contents changed.
  void ScanFrom(size_t from) {
    WindowStart = from;
    WindowBits = LineFeedBits(Block + from, End - from);
  }

  // The next line feed of the block, or kNoLineFeed when the block has no more.
  size_t NextLineFeed() {
    while (WindowBits == 0) {
      if (End - WindowStart <= kWindow) return kNoLineFeed;
      ScanFrom(WindowStart + kWindow);
    }
    const size_t at = WindowStart + static_cast<size_t>(std::countr_zero(WindowBits));
    WindowBits &= WindowBits - 1;
    return at;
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

  // The line from Next up to the LF at `lineFeed`, all of it in the block.
  void SendLine(size_t lineFeed) {
    const bool crLf = Block[lineFeed - 1] == '\r';
    const std::string_view text(Block + Next, lineFeed - Next - (crLf ? 1 : 0));
    // Only a line that begins with "/" can need the guard, so most lines are told
    // by their first byte (the line feed itself for an empty line).
    const bool guarded = Block[Next] == '/' && NeedsBodyLineGuard(text);
    CountLine(text.size() + (guarded ? 1 : 0));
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

  // Moves the unsent rest to the front of the block and fills the block up.
  // The rest holds no line feed, so the look goes on after it.
  void ReadOn() {
    std::memmove(Block, Block + Next, End - Next);
    BlockOffset += Next;
    End -= Next;
    Next = 0;
    const size_t rest = End;
    const size_t got = File.Read(Block + End, Capacity - End);
    if (got == 0) TextEnded = true;
    End += got;
    ScanFrom(rest);
  }

  // The block is full with the start of one line. Its length is measured by
  // reading on to its end; once it is counted, it is read again from its start
  // and written in blocks, and sending goes on after its line end.
  void SendLongLine() {
    const uint64_t lineStart = BlockOffset;
    const bool guarded = NeedsBodyLineGuard(std::string_view(Block, Capacity));
    uint64_t length = Capacity;
    char last = Block[Capacity - 1];
    bool endedByLineFeed = false;
    while (const size_t got = File.Read(Block, Capacity)) {
      if (const void* lineFeed = std::memchr(Block, '\n', got)) {
        const size_t before = static_cast<size_t>(static_cast<const char*>(lineFeed) - Block);
        length += before;
        if (before > 0) last = Block[before - 1];
        endedByLineFeed = true;
        break;
      }
      length += got;
      last = Block[got - 1];
    }
    const uint64_t textLength = length - (endedByLineFeed && last == '\r' ? 1 : 0);
    CountLine(textLength + (guarded ? 1 : 0));

    AppendFile& reply = State.ReplyDestination;
    if (guarded) reply.Write(" ");
    File.Seek(lineStart);
    for (uint64_t left = textLength; left > 0;) {
      const size_t got = File.Read(Block, static_cast<size_t>(std::min<uint64_t>(left, Capacity)));
      if (got == 0) {
        // The file was cut short since it was measured: its text ends here.
        endedByLineFeed = false;
        break;
      }
      reply.Write(std::string_view(Block, got));
      left -= got;
    }
    reply.Write(kCRLF);

    Next = End = 0;
    ScanFrom(0);
    TextEnded = !endedByLineFeed;
    if (TextEnded) return;
    BlockOffset = lineStart + length + 1;
    File.Seek(BlockOffset);
  }

  void Send() {
    for (;;) {
      if (const size_t lineFeed = NextLineFeed(); lineFeed != kNoLineFeed) {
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
  const size_t capacity = std::max(blockSize, kShortestBlock);
  std::unique_ptr<char[]> storage = std::make_unique_for_overwrite<char[]>(capacity + 1);
  storage[0] = '\n';
  LineSender sender{state, file, counter, subjectTail, subjectWidth, state.Request.PartSize, capacity,
                    storage.get() + 1};
  sender.Send();
}

}  // namespace orvatrix
