// SPDX-License-Identifier: GPL-3.0-or-later
// The subject database read through the text buffer, at one fixed size, so that
// a file of any size and lines of any length cost no more memory than the
// buffer: marker lines are found by searching the buffer, and a line is handed
// out in pieces as it passes through.
//
// The text rules are those of every text file here: a line ends at LF, a CR
// right before the LF is not part of the line, a Ctrl-Z byte (1Ah) ends the
// text, and the last line may lack its line end.
#pragma once

#include <string>
#include <string_view>

#include "platform/BlockReader.h"
#include "platform/TextBuffer.h"
#include "text/AsciiText.h"
#include "text/EitherByteSearch.h"

namespace orvatrix {

// The first eight characters of a marker line, exactly in this case.
inline constexpr std::string_view kMarkerStart = "Subject:";

class DatFileReader {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;

  // Opens the DOS name for reading; throws RunError when it cannot.
  DatFileReader(Door& door, std::string_view dosName);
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
  // Makes at least `count` unread bytes of text (a few at most) available,
  // moving the unread rest to the front of the buffer and reading on; false
  // when the text ends first.
  bool Ensure(size_t count) { return clearTo_ - pos_ >= count || Refill(count); }
  bool Refill(size_t count);

  // The next piece of the line at the current position, its line end left
  // out, and the position moved past it; `lineDone` tells whether the line
  // ends with it. An empty piece may come before the line is done.
  std::string_view NextLinePiece(bool& lineDone);

  // Where the text is known to end in the buffer: at clearTo_ when a Ctrl-Z
  // stands there, else nowhere before the buffer's end.
  size_t KnownEnd() const { return endsAtClearTo_ ? clearTo_ : text_.Size(); }
  // Moves clearTo_ on to `to`, every byte before which holds no Ctrl-Z.
  void ClearTo(size_t to) { clearTo_ = to > clearTo_ ? to : clearTo_; }
  // The text ends at the Ctrl-Z at `at`.
  void EndAt(size_t at) {
    clearTo_ = at;
    endsAtClearTo_ = true;
  }
  // For a search that met the Ctrl-Z at `at` before a marker: the whole text
  // has been read. Always false.
  bool EndTextAt(size_t at);

  // The file is read uncut: the buffer holds the file's bytes as they stand,
  // and the reader finds the Ctrl-Z that ends the text itself, in the searches
  // that look at the bytes anyway (for a line end, for a marker's colon).
  // Nothing at or after it is ever handed out or searched.
  BlockReader file_;
  TextBuffer text_{file_, kBlockSize};
  size_t pos_ = 0;  // the current position in the buffer
  // [0, clearTo_) of the buffer holds no Ctrl-Z; pos_ <= clearTo_.
  size_t clearTo_ = 0;
  bool endsAtClearTo_ = false;
  const EitherByteFinder colonOrTextEnd_{':', kTextEndByte};
  const EitherByteFinder lineEndOrTextEnd_{'\n', kTextEndByte};
};

template <typename Take>
void DatFileReader::ReadLine(Take&& take) {
  // Most lines lie whole in the buffer, their line end included; the others
  // (at the buffer's end or the text's) are read in pieces.
  if (KnownEnd() > pos_) {
    const char* const begin = text_.Data() + pos_;
    const char* const stop = lineEndOrTextEnd_(begin, text_.Data() + KnownEnd());
    if (stop != nullptr && *stop == '\n') {
      size_t length = static_cast<size_t>(stop - begin);
      pos_ += length + 1;
      ClearTo(pos_);
      if (length > 0 && begin[length - 1] == '\r') --length;
      if (length > 0) take(std::string_view(begin, length));
      return;
    }
  }
  for (bool lineDone = false; !lineDone;) {
    const std::string_view piece = NextLinePiece(lineDone);
    if (!piece.empty()) take(piece);
  }
}

}  // namespace orvatrix
