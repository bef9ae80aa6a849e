#include "services/database/DatFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/RunError.h"
#include "text/AsciiText.h"
#include "text/BytePairSearch.h"
#include "text/EitherByteSearch.h"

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

DatFileReader::DatFileReader(std::string_view dosName) { file_.Open(dosName, /*cutAtCtrlZ=*/false); }

DatFileReader::~DatFileReader() = default;

bool DatFileReader::Refill(size_t count) {
  for (;;) {
    // The few bytes asked for are looked at one by one; the searches clear the
    // long stretches.
    const size_t wanted = std::min(pos_ + count, text_.Size());
    if (!endsAtClearTo_ && clearTo_ < wanted) {
      const void* mark = std::memchr(text_.Data() + clearTo_, kTextEndByte, wanted - clearTo_);
      if (mark != nullptr) {
        EndAt(static_cast<size_t>(static_cast<const char*>(mark) - text_.Data()));
      } else {
        clearTo_ = wanted;
      }
    }
    if (clearTo_ - pos_ >= count) return true;
    if (endsAtClearTo_) return false;
    const size_t keepFrom = pos_;
    const size_t got = text_.Fill(keepFrom);
    pos_ = 0;
    clearTo_ -= keepFrom;
    if (got == 0) return false;
  }
}

bool DatFileReader::AtEnd() { return !Ensure(1); }

bool DatFileReader::AtMarkerLine() {
  return Ensure(kMarkerStart.size()) && MarkerStartsAt(text_.Data() + pos_);
}

std::string_view DatFileReader::NextLinePiece(bool& lineDone) {
  lineDone = true;
  if (!Ensure(1)) return {};
  const char* const data = text_.Data();
  const char* const begin = data + pos_;
  const char* const end = data + KnownEnd();
  if (const char* stop = FindEitherByte(begin, end, '\n', kTextEndByte)) {
    size_t length = static_cast<size_t>(stop - begin);
    if (*stop == kTextEndByte) {
      // The line ends where the text does, a CR before the Ctrl-Z kept.
      EndAt(pos_ + length);
      pos_ += length;
      return {begin, length};
    }
    pos_ += length + 1;
    ClearTo(pos_);
    if (length > 0 && begin[length - 1] == '\r') --length;
    return {begin, length};
  }
  ClearTo(KnownEnd());
  size_t length = static_cast<size_t>(end - begin);
  // No line end in the buffer. Unless the text ends there, a CR at its end is
  // held back, since it is not part of the line when an LF follows; it stays
  // in the buffer for the next read.
  if (!endsAtClearTo_ && begin[length - 1] == '\r') {
    if (length == 1) {
      if (Ensure(2)) {
        lineDone = false;
        return {};
      }
      // Nothing follows the CR: it is the line's last byte. (Ensure may have
      // moved the buffer.)
      pos_ += 1;
      return {text_.Data() + pos_ - 1, 1};
    }
    --length;
  }
  pos_ += length;
  lineDone = false;
  return {begin, length};
}

bool DatFileReader::SkipToMarkerLine() {
  if (AtMarkerLine()) return true;
  // From here on the position need not be a line start: the search takes in the
  // line end before the marker, nine bytes in all. Colons are rare in most
  // subject databases, so the search looks for colons (and for the Ctrl-Z
  // that may end the text, in the same pass) and tests the bytes before each;
  // once colons that begin no marker come often in a block, it looks for the
  // line end and the colon eight bytes after it together instead, which such
  // colons do not slow.
  //
  // The bytes from the position to `from` + kColon are known to hold no
  // Ctrl-Z: the search for the colon or the pair starts there. A marker found
  // holds none either, since its bytes are those of the marker start.
  constexpr size_t kColon = kMarkerStart.size();  // the colon's distance from the line end
  constexpr size_t kStrayColonsBeforePairs = 16;
  while (Ensure(kColon + 1)) {
    const char* const data = text_.Data();
    const char* const end = data + KnownEnd();
    size_t strayColons = 0;
    for (const char* from = data + pos_;;) {
      const char* lineEnd;
      if (strayColons < kStrayColonsBeforePairs) {
        const char* colon = FindEitherByte(from + kColon, end, ':', kTextEndByte);
        if (colon == nullptr) break;
        if (*colon == kTextEndByte) return EndTextAt(static_cast<size_t>(colon - data));
        lineEnd = colon - kColon;
        if (*lineEnd != '\n') {
          ++strayColons;
          from = lineEnd + 1;
          continue;
        }
      } else {
        lineEnd = FindBytePair(from, end, '\n', kColon, ':', kTextEndByte);
        if (lineEnd == nullptr) break;
        if (lineEnd[kColon] == kTextEndByte) return EndTextAt(static_cast<size_t>(lineEnd + kColon - data));
      }
      if (MarkerStartsAt(lineEnd + 1)) {
        pos_ = static_cast<size_t>(lineEnd + 1 - data);
        ClearTo(pos_ + kColon);
        return true;
      }
      ++strayColons;
      from = lineEnd + 1;
    }
    // The last bytes may begin a marker that the next block completes; they
    // are searched again with it.
    ClearTo(KnownEnd());
    pos_ = KnownEnd() - kColon;
  }
  // Too few bytes are left for a marker line: the text ends here.
  pos_ = clearTo_;
  return false;
}

bool DatFileReader::EndTextAt(size_t at) {
  EndAt(at);
  pos_ = at;
  return false;
}

}  // namespace orvatrix
