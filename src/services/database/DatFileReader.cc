#include "services/database/DatFileReader.h"

#include <cstdint>

#include "platform/RunError.h"
#include "text/BytePairSearch.h"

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

}  // namespace

DatFileReader::DatFileReader(std::string_view dosName) { file_.Open(dosName); }

DatFileReader::~DatFileReader() = default;

bool DatFileReader::Refill(size_t count) {
  while (text_.Size() - pos_ < count) {
    const size_t got = text_.Fill(pos_);
    pos_ = 0;
    if (got == 0) return false;
  }
  return true;
}

bool DatFileReader::AtEnd() { return !Ensure(1); }

bool DatFileReader::AtMarkerLine() {
  return Ensure(kMarkerStart.size()) && MarkerStartsAt(text_.Data() + pos_);
}

bool DatFileReader::SkipToMarkerLine() {
  if (AtMarkerLine()) return true;
  // From here on the position need not be a line start: the search takes in the
  // line end before the marker, nine bytes in all. Colons are rare in most
  // subject databases, so the search looks for colons (memchr, the C
  // library's vector code) and tests the bytes before each; once colons that
  // begin no marker come often in a block, it looks for the line end and the
  // colon eight bytes after it together instead, which such colons do not slow.
  constexpr size_t kColon = kMarkerStart.size();  // the colon's distance from the line end
  constexpr size_t kStrayColonsBeforePairs = 16;
  while (Ensure(kColon + 1)) {
    const char* const end = text_.Data() + text_.Size();
    size_t strayColons = 0;
    for (const char* from = text_.Data() + pos_;;) {
      const char* lineEnd;
      if (strayColons < kStrayColonsBeforePairs) {
        const void* colon = std::memchr(from + kColon, ':', static_cast<size_t>(end - from - kColon));
        if (colon == nullptr) break;
        lineEnd = static_cast<const char*>(colon) - kColon;
        if (*lineEnd != '\n') {
          ++strayColons;
          from = lineEnd + 1;
          continue;
        }
      } else {
        lineEnd = FindBytePair(from, end, '\n', kColon, ':');
        if (lineEnd == nullptr) break;
      }
      if (MarkerStartsAt(lineEnd + 1)) {
        pos_ = static_cast<size_t>(lineEnd + 1 - text_.Data());
        return true;
      }
      ++strayColons;
      from = lineEnd + 1;
    }
    // The last bytes may begin a marker that the next block completes; they
    // are searched again with it.
    pos_ = text_.Size() - kColon;
  }
  // Too few bytes are left for a marker line: the text ends here.
  pos_ = text_.Size();
  return false;
}

}  // namespace orvatrix
