#include "services/files/TextCarriage.h"

#include <algorithm>
#include <array>

#include "text/AsciiText.h"
#include "text/VectorInstructions.h"
#include "text/VectorIntrinsics.h"

namespace orvatrix {

namespace {

enum ByteKind : unsigned char { kPlain, kLineFeed, kCarriageReturn, kCtrlZ, kUncarried };

constexpr std::array<unsigned char, 256> MakeKinds() {
  std::array<unsigned char, 256> kinds{};
  for (int b = 0; b < 0x20; ++b) kinds[b] = kUncarried;
  kinds[0x7F] = kUncarried;
  kinds['\t'] = kinds['\f'] = kPlain;
  kinds['\n'] = kLineFeed;
  kinds['\r'] = kCarriageReturn;
  kinds[static_cast<unsigned char>(kTextEndByte)] = kCtrlZ;
  return kinds;
}

constexpr std::array<unsigned char, 256> kKinds = MakeKinds();

#if defined(__SSE2__)
// The bytes of 16 that are uncarried (Ctrl-Z included) and the line feeds, one
// bit each.
struct ChunkBits {
  unsigned Uncarried;
  unsigned LineFeeds;
};

inline ChunkBits ScanChunk(const char* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  auto is = [&](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
  const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(chunk, _mm_set1_epi8(0x20)), chunk);
  const __m128i allowed = _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\f'), is('\r')));
  const __m128i uncarried = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(printable, allowed), _mm_set1_epi8(-1)),
                                         is(0x7F));
  return {static_cast<unsigned>(_mm_movemask_epi8(uncarried)), static_cast<unsigned>(_mm_movemask_epi8(is('\n')))};
}
#endif

// Most of a text file goes 64 bytes at a time: a window that holds no
// uncarried byte (Ctrl-Z included) needs only its first and last line feed,
// since every line that begins and ends inside it is shorter than a window.
// The line being read when the window begins has `lineLength` bytes and
// ends after a CR when `crLast`. False once a line is too long.
inline bool TakeWindow(uint64_t lineFeeds, const char* window, uint64_t& lineLength, bool& crLast) {
  constexpr uint64_t kWindow = 64;
  if (lineFeeds == 0) {
    lineLength += kWindow;
  } else {
    const unsigned first = static_cast<unsigned>(__builtin_ctzll(lineFeeds));
    const bool crBefore = first > 0 ? window[first - 1] == '\r' : crLast;
    if (lineLength + first - (crBefore ? 1 : 0) > kLongestCarriedLine) return false;
    lineLength = static_cast<uint64_t>(__builtin_clzll(lineFeeds));
  }
  crLast = window[kWindow - 1] == '\r';
  // One byte more than the longest line and a CR: too long whatever follows.
  return lineLength <= kLongestCarriedLine + 1;
}

// The walks stop at the first window that holds an uncarried byte, or with
// less than a window left.

#if defined(ORVATRIX_X86)
// Uncarried bytes (Ctrl-Z included) and line feeds of 16 bytes, one bit each.
inline void Sse2Bits(const char* bytes, unsigned at, uint64_t& uncarried, uint64_t& lineFeeds) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
  auto is = [&](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
  const __m128i allowed = _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\f'), is('\r')));
  const __m128i bad = _mm_or_si128(_mm_andnot_si128(allowed, control), is(0x7F));
  uncarried |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(bad))) << at;
  lineFeeds |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(is('\n')))) << at;
}

const char* WalkWindowsSse2(const char* p, const char* end, uint64_t& lineLength, bool& crLast, bool& tooLong) {
  for (; end - p >= 64; p += 64) {
    uint64_t uncarried = 0;
    uint64_t lineFeeds = 0;
    for (unsigned at = 0; at < 64; at += 16) Sse2Bits(p, at, uncarried, lineFeeds);
    if (uncarried != 0) break;
    if (!TakeWindow(lineFeeds, p, lineLength, crLast)) {
      tooLong = true;
      break;
    }
  }
  return p;
}

__attribute__((target("avx2"))) const char* WalkWindowsAvx2(const char* p, const char* end, uint64_t& lineLength,
                                                            bool& crLast, bool& tooLong) {
  auto bits = [](__m256i chunk, uint64_t& uncarried, uint64_t& lineFeeds, unsigned at) __attribute__((target("avx2"))) {
    auto is = [&](char c) __attribute__((target("avx2"))) { return _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(c)); };
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, _mm256_set1_epi8(0x1F)), chunk);
    const __m256i allowed =
        _mm256_or_si256(_mm256_or_si256(is('\t'), is('\n')), _mm256_or_si256(is('\f'), is('\r')));
    const __m256i bad = _mm256_or_si256(_mm256_andnot_si256(allowed, control), is(0x7F));
    uncarried |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(bad))) << at;
    lineFeeds |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is('\n')))) << at;
  };
  for (; end - p >= 64; p += 64) {
    uint64_t uncarried = 0;
    uint64_t lineFeeds = 0;
    bits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), uncarried, lineFeeds, 0);
    bits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), uncarried, lineFeeds, 32);
    if (uncarried != 0) break;
    if (!TakeWindow(lineFeeds, p, lineLength, crLast)) {
      tooLong = true;
      break;
    }
  }
  return p;
}
#endif

const char* WalkWindowsPlain(const char* p, const char* end, uint64_t& lineLength, bool& crLast, bool& tooLong) {
  for (; end - p >= 64; p += 64) {
    uint64_t lineFeeds = 0;
    bool uncarried = false;
    for (unsigned k = 0; k < 64; ++k) {
      const unsigned char kind = kKinds[static_cast<unsigned char>(p[k])];
      uncarried |= kind == kUncarried || kind == kCtrlZ;
      lineFeeds |= static_cast<uint64_t>(kind == kLineFeed) << k;
    }
    if (uncarried) break;
    if (!TakeWindow(lineFeeds, p, lineLength, crLast)) {
      tooLong = true;
      break;
    }
  }
  return p;
}

using WindowWalk = const char* (*)(const char*, const char*, uint64_t&, bool&, bool&);

constexpr std::pair<VectorInstructions, WindowWalk> kWalks[] = {
#if defined(ORVATRIX_X86)
    {VectorInstructions::Avx2, WalkWindowsAvx2},
    {VectorInstructions::Sse2, WalkWindowsSse2},
#endif
    {VectorInstructions::Plain, WalkWindowsPlain},
};

}  // namespace

TextCarriageScan::TextCarriageScan() {
  static const WindowWalk widest = WidestWay(kWalks);
  walk_ = widest;
}

TextCarriageScan::TextCarriageScan(VectorInstructions instructions) : walk_(WayFor(kWalks, instructions)) {}

void TextCarriageScan::Feed(std::string_view block) {
  if (cannotCarry_ || block.empty()) return;
  if (ctrlZLast_) {
    cannotCarry_ = true;
    return;
  }
  const char* p = block.data();
  const char* end = p + block.size();
  bool tooLong = false;
  p = walk_(p, end, lineLength_, crLast_, tooLong);
  if (tooLong) {
    cannotCarry_ = true;
    return;
  }
  // The rest byte by byte (and 16 at a time): the window with an uncarried
  // byte, which decides it unless it is a Ctrl-Z that ends the block, and the
  // last bytes of the block.
  while (p < end) {
#if defined(__SSE2__)
    // A chunk without uncarried bytes needs only its line feeds: most of a
    // text file.
    if (end - p >= 16) {
      const ChunkBits bits = ScanChunk(p);
      if (bits.Uncarried == 0) {
        unsigned start = 0;
        for (unsigned feeds = bits.LineFeeds; feeds != 0; feeds &= feeds - 1) {
          const unsigned at = static_cast<unsigned>(__builtin_ctz(feeds));
          const bool crBefore = at > 0 ? p[at - 1] == '\r' : crLast_;
          if (lineLength_ + (at - start) - (crBefore ? 1 : 0) > kLongestCarriedLine) cannotCarry_ = true;
          lineLength_ = 0;
          start = at + 1;
        }
        lineLength_ += 16 - start;
        crLast_ = p[15] == '\r';
        p += 16;
        if (cannotCarry_ || lineLength_ > kLongestCarriedLine + 1) {
          cannotCarry_ = true;
          return;
        }
        continue;
      }
    }
#endif
    const unsigned char kind = kKinds[static_cast<unsigned char>(*p++)];
    if (kind == kLineFeed) {
      if (lineLength_ - (crLast_ ? 1 : 0) > kLongestCarriedLine) cannotCarry_ = true;
      lineLength_ = 0;
      crLast_ = false;
    } else {
      if (kind == kUncarried || (kind == kCtrlZ && p != end)) cannotCarry_ = true;
      if (kind == kCtrlZ) {
        ctrlZLast_ = true;
        return;
      }
      ++lineLength_;
      crLast_ = kind == kCarriageReturn;
    }
    // One byte more than the longest line and a CR: too long whatever follows.
    if (cannotCarry_ || lineLength_ > kLongestCarriedLine + 1) {
      cannotCarry_ = true;
      return;
    }
  }
}

bool TextCarriageScan::CannotCarryAsText() const { return cannotCarry_ || lineLength_ > kLongestCarriedLine; }

bool CannotCarryAsText(std::string_view bytes) {
  TextCarriageScan scan;
  scan.Feed(bytes);
  return scan.CannotCarryAsText();
}

bool FileCarriageCheck::Refuses(uint64_t offset, std::string_view block) {
  const uint64_t end = std::min<uint64_t>(offset + block.size(), length_);
  if (end > seen_ && offset <= seen_) {
    scan_.Feed(block.substr(static_cast<size_t>(seen_ - offset), static_cast<size_t>(end - seen_)));
    seen_ = end;
  }
  return scan_.Decided();
}

}  // namespace orvatrix
