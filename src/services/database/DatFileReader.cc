#include "services/database/DatFileReader.h"

#include <bit>
#include <cerrno>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/RunError.h"

namespace orvatrix {

namespace {

// Whether the eight bytes at `at` are a marker start; compared as one word.
inline bool MarkerStartsAt(const char* at) {
  static_assert(kMarkerStart.size() == sizeof(uint64_t));
  uint64_t bytes;
  uint64_t marker;
  std::memcpy(&bytes, at, sizeof bytes);
  std::memcpy(&marker, kMarkerStart.data(), sizeof marker);
  return bytes == marker;
}

// Whether a marker line after a line end, or the end of the text, begins at `at`.
inline bool MarkerOrTextEndAt(const char* at) {
  if (*at == kTextEnd) return true;
  return at[0] == '\n' && MarkerStartsAt(at + 1);
}

// The first position among the bytes' first `length` - 8 that begins a
// "\nSubject:" or holds a Ctrl-Z, or nullptr. Each stretch of 32 positions is
// first tested for a line end with a colon eight bytes after it, or a Ctrl-Z,
// so that the end of the text is found in the same pass; only a stretch with
// such a position is looked at byte by byte. With SSE2 (every x86-64) the test
// takes a few vector instructions per stretch; elsewhere a plain loop of the
// same shape does it, which compilers vectorise as far as they can.
const char* FindMarkerOrTextEnd(const char* bytes, size_t length) {
  constexpr size_t kStretch = 32;
  constexpr size_t kColon = kMarkerStart.size();  // the colon's distance from the line end
  size_t at = 0;
  for (; at + kStretch + kColon <= length; at += kStretch) {
    const char* stretch = bytes + at;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i textEnd = _mm_set1_epi8(kTextEnd);
    uint32_t flags = 0;
    for (size_t half = 0; half < kStretch; half += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stretch + half));
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stretch + half + kColon));
      const __m128i marker = _mm_and_si128(_mm_cmpeq_epi8(first, lineEnd), _mm_cmpeq_epi8(last, colon));
      flags |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(marker, _mm_cmpeq_epi8(first, textEnd)))) << half;
    }
    for (; flags != 0; flags &= flags - 1) {
      const char* candidate = stretch + std::countr_zero(flags);
      if (MarkerOrTextEndAt(candidate)) return candidate;
    }
#else
    unsigned char flags[kStretch];
    for (size_t k = 0; k < kStretch; ++k) {
      const char c = stretch[k];
      flags[k] = static_cast<unsigned char>(((c == '\n') & (stretch[k + kColon] == ':')) | (c == kTextEnd));
    }
    for (size_t k = 0; k < kStretch; ++k) {
      if (flags[k] != 0 && MarkerOrTextEndAt(stretch + k)) return stretch + k;
    }
#endif
  }
  for (; at + kColon < length; ++at) {
    if (MarkerOrTextEndAt(bytes + at)) return bytes + at;
  }
  return nullptr;
}

}  // namespace

size_t FindLineEndOrTextEnd(const char* bytes, size_t length) {
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  const __m128i textEnd = _mm_set1_epi8(kTextEnd);
  for (; at + 16 <= length; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const int flags = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lineEnd), _mm_cmpeq_epi8(chunk, textEnd)));
    if (flags != 0) return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(flags)));
  }
#endif
  for (; at < length; ++at) {
    if (bytes[at] == '\n' || bytes[at] == kTextEnd) return at;
  }
  return length;
}

DatFileReader::DatFileReader(std::string_view dosName) {
  // The Ctrl-Z is looked for by each operation, in the pass of its own search.
  file_.Open(dosName, false);
  buffer_.resize(kBlockSize);
}

DatFileReader::~DatFileReader() = default;

bool DatFileReader::Refill(size_t count) {
  while (end_ - pos_ < count) {
    if (finished_) return false;
    const size_t unread = end_ - pos_;
    if (pos_ > 0 && unread > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, unread);
    pos_ = 0;
    end_ = unread;
    const size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      finished_ = true;
      continue;
    }
    end_ += got;
  }
  return true;
}

void DatFileReader::EndTextAt(size_t at) {
  end_ = at;
  finished_ = true;
}

bool DatFileReader::AtEnd() {
  if (!Ensure(1)) return true;
  if (buffer_[pos_] != kTextEnd) return false;
  EndTextAt(pos_);
  return true;
}

// A marker start is no Ctrl-Z, so the bytes compared need no test of their own.
bool DatFileReader::AtMarkerLine() {
  return Ensure(kMarkerStart.size()) && MarkerStartsAt(buffer_.data() + pos_);
}

bool DatFileReader::SkipToMarkerLine() {
  if (AtMarkerLine()) return true;
  // From here on the position need not be a line start: the search takes in the
  // line end before the marker, nine bytes in all.
  constexpr size_t kMarkerAfterLineEnd = kMarkerStart.size() + 1;
  while (Ensure(kMarkerAfterLineEnd)) {
    const char* begin = buffer_.data() + pos_;
    const size_t available = end_ - pos_;
    if (const char* hit = FindMarkerOrTextEnd(begin, available)) {
      const size_t offset = pos_ + static_cast<size_t>(hit - begin);
      if (*hit == kTextEnd) {
        EndTextAt(offset);
        pos_ = end_;
        return false;
      }
      pos_ = offset + 1;
      return true;
    }
    // The last bytes may begin a marker that the next block completes; they
    // are searched again with it.
    pos_ = end_ - (kMarkerAfterLineEnd - 1);
  }
  // Too few bytes are left for a marker line: the text ends here.
  pos_ = end_;
  return false;
}

}  // namespace orvatrix
