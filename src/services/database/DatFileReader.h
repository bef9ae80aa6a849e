// The subject database read through the text buffer, at one fixed size, so that
// a file of any size and lines of any length cost no more memory than the
// buffer: marker lines are found by searching the buffer, and a line is handed
// out in pieces as it passes through.
//
// The text rules are those of every text file here: a line ends at LF, a CR
// right before the LF is not part of the line, a Ctrl-Z byte (1Ah) ends the
// text, and the last line may lack its line end.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/BlockReader.h"
#include "platform/TextBuffer.h"

namespace orvatrix {

// The first eight characters of a marker line, exactly in this case.
inline constexpr std::string_view kMarkerStart = "Subject:";

class DatFileReader {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;

  // Opens the DOS name for reading; throws RunError when it cannot.
  explicit DatFileReader(std::string_view dosName);
  ~DatFileReader();
  DatFileReader(const DatFileReader&) = delete;
  DatFileReader& operator=(const DatFileReader&) = delete;

  // Whether no line is left.
  bool AtEnd();

  // Whether the line at the current position, a line start, is a marker line.
  bool AtMarkerLine();

  // Moves from the current line start to the start of the next marker line, the
  // current line included. False when the text holds no further marker line; the
  // whole text has then been read.
  bool SkipToMarkerLine();

  // Reads the line at the current position and hands its bytes, without the line
  // end, to `take(std::string_view)` in one or more pieces (none for an empty
  // line). Afterwards the position is at the start of the next line.
  template <typename Take>
  void ReadLine(Take&& take);

 private:
  // Makes at least `count` unread bytes (a few at most) available, moving the
  // unread rest to the front of the buffer and reading on; false when the text
  // ends first. The file is read up to its Ctrl-Z: the buffer holds text only.
  bool Ensure(size_t count) { return text_.Size() - pos_ >= count || Refill(count); }
  bool Refill(size_t count);

  BlockReader file_;
  TextBuffer text_{file_, kBlockSize};
  size_t pos_ = 0;  // the current position in the buffer
};

template <typename Take>
void DatFileReader::ReadLine(Take&& take) {
  while (!AtEnd()) {
    const char* begin = text_.Data() + pos_;
    const size_t available = text_.Size() - pos_;
    if (const void* lineEnd = std::memchr(begin, '\n', available)) {
      size_t length = static_cast<size_t>(static_cast<const char*>(lineEnd) - begin);
      pos_ += length + 1;
      if (length > 0 && begin[length - 1] == '\r') --length;
      if (length > 0) take(std::string_view(begin, length));
      return;
    }
    // No line end in the buffer. A CR at its end is held back, since it is not
    // part of the line when an LF follows; it stays in the buffer for the next
    // read.
    size_t length = available;
    if (begin[length - 1] == '\r') {
      if (length == 1) {
        if (Ensure(2)) continue;
        take(std::string_view(text_.Data() + pos_, 1));
        pos_ = text_.Size();
        return;
      }
      --length;
    }
    take(std::string_view(begin, length));
    pos_ += length;
  }
}

}  // namespace orvatrix
