#include "services/files/TextCarriage.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  kinds[0x1A] = kCtrlZ;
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

}  // namespace

void TextCarriageScan::Feed(std::string_view block) {
  if (cannotCarry_ || block.empty()) return;
  if (ctrlZLast_) {
    cannotCarry_ = true;
    return;
  }
  const char* p = block.data();
  const char* end = p + block.size();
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
