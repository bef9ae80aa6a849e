#include "services/files/TextCarriage.h"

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

// Whether 16 bytes hold no control byte at all: most of a text file.
inline bool AllPlain16(const char* bytes) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(chunk, _mm_set1_epi8(0x20)), chunk);
  const __m128i del = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x7F));
  return _mm_movemask_epi8(_mm_andnot_si128(del, printable)) == 0xFFFF;
#else
  for (int k = 0; k < 16; ++k) {
    if (kKinds[static_cast<unsigned char>(bytes[k])] != kPlain) return false;
  }
  return true;
#endif
}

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
    if (end - p >= 16 && AllPlain16(p)) {
      lineLength_ += 16;
      crLast_ = false;
      p += 16;
    } else {
      const unsigned char kind = kKinds[static_cast<unsigned char>(*p++)];
      if (kind == kLineFeed) {
        if (lineLength_ - (crLast_ ? 1 : 0) > kLongestCarriedLine) cannotCarry_ = true;
        lineLength_ = 0;
        crLast_ = false;
        continue;
      }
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

}  // namespace orvatrix
