// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/database/DatFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

DatFileReader::DatFileReader(Door& door, std::string_view dosName) { file_.Open(door, dosName, /*cutAtCtrlZ=*/false); }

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

// A marker start holds no Ctrl-Z, and eight bytes that hold one are no marker
// start: the bytes need only be in the buffer, not looked at for the Ctrl-Z.
bool DatFileReader::AtMarkerLine() {
  constexpr size_t kLength = kMarkerStart.size();
  if (KnownEnd() - pos_ < kLength && !Ensure(kLength)) return false;
  if (!MarkerStartsAt(text_.Data() + pos_)) return false;
  ClearTo(pos_ + kLength);
  return true;
}

std::string_view DatFileReader::NextLinePiece(bool& lineDone) {
  lineDone = true;
  // A Ctrl-Z at the position is met by the search below, as an empty last
  // line.
  if (KnownEnd() == pos_ && !Ensure(1)) return {};
  const char* const data = text_.Data();
  const char* const begin = data + pos_;
  const char* const end = data + KnownEnd();
  if (const char* stop = lineEndOrTextEnd_(begin, end)) {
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
  // The search goes on at `next`: the bytes from the position to it hold no
  // Ctrl-Z and no marker's colon. The bytes of a marker found hold no Ctrl-Z
  // either, since they are those of the marker start.
  constexpr size_t kColon = kMarkerStart.size();  // the colon's distance from the line end
  constexpr size_t kStrayColonsBeforePairs = 16;
  // How far past the position the search of a block starts: at the position,
  // then past the last bytes carried over from the block before.
  for (size_t searchedAhead = 0; KnownEnd() - pos_ > kColon || Ensure(kColon + 1); searchedAhead = kColon) {
    const char* const data = text_.Data();
    const char* const first = data + pos_;
    const char* const end = data + KnownEnd();
    size_t strayColons = 0;
    for (const char* next = first + searchedAhead;;) {
      const char* lineEnd;
      if (strayColons < kStrayColonsBeforePairs || next < first + kColon) {
        const char* colon = colonOrTextEnd_(next, end);
        if (colon == nullptr) break;
        if (*colon == kTextEndByte) return EndTextAt(static_cast<size_t>(colon - data));
        next = colon + 1;
        // A colon so near the position has no line end before it: the line
        // at the position was no marker.
        if (colon - first < static_cast<ptrdiff_t>(kColon) || colon[-static_cast<ptrdiff_t>(kColon)] != '\n') {
          ++strayColons;
          continue;
        }
        lineEnd = colon - kColon;
      } else {
        lineEnd = FindBytePair(next - kColon, end, '\n', kColon, ':', kTextEndByte);
        if (lineEnd == nullptr) break;
        if (lineEnd[kColon] == kTextEndByte) return EndTextAt(static_cast<size_t>(lineEnd + kColon - data));
        next = lineEnd + kColon + 1;
      }
      if (MarkerStartsAt(lineEnd + 1)) {
        pos_ = static_cast<size_t>(lineEnd + 1 - data);
        ClearTo(pos_ + kColon);
        return true;
      }
      ++strayColons;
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
