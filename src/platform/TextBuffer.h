// SPDX-License-Identifier: GPL-3.0-or-later
// The one buffer through which every text file of the system is searched: a
// window of the file's text, read in large blocks, that the line reader, the
// subject database scan, the INDEX search and the file sender look at in place.
//
// What a fill guarantees. Fill(keepFrom) moves the held bytes from `keepFrom`
// on (the carry-over: the partial line the user has not finished with) to the
// front, and reads the file on after them into the rest of the buffer in one
// read. The held bytes are then [Data(), Data() + Size()), exactly as the file
// holds them from file offset Offset() on. Data()[-1] always reads as a line
// feed, so the byte before the LF of any held line, a line at the front
// included, is a CR exactly when that line ends with CR LF.
//
// The end of the text. The text ends at the end of the file or at its first
// Ctrl-Z (1Ah), whichever comes first: a held byte is never a Ctrl-Z, nor
// anything after one. A fill that reads nothing has reached the end; Ended()
// then stays true. Only a text ended by the end of the file may go on when the
// file grows (ResumeAfterEnd); one ended by Ctrl-Z stays ended. A user that
// finds the Ctrl-Z itself, in its own pass over the bytes, reads the file
// uncut: the buffer then holds the file's bytes as they stand, and only
// PassOverLine, which looks at bytes the user never sees, stops at a Ctrl-Z.
//
// Long lines. The buffer starts at `firstSize`; a fill after one that filled
// it doubles it, up to `blockSize`, so a short file costs a short buffer. A
// fill that must carry over a whole full buffer (a line longer than it) doubles
// it, up to `lineCap`. The buffer never grows past the cap: a line longer than
// the cap is never held whole. At the cap, a fill that would keep a full buffer
// reads nothing and returns 0 with LineOverCap() true. A user that streams
// lines takes such a line in pieces (keeps nothing of what it has taken); one
// that needs a line whole takes its first `lineCap` bytes as the line and
// passes over the rest with PassOverLine.
//
// Data() moves only when the buffer grows; a buffer made with one size
// (firstSize = blockSize = lineCap) never moves. Read failures throw RunError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/BlockReader.h"

namespace orvatrix {

class TextBuffer {
 public:
  // `file` is opened cutting its text at Ctrl-Z (BlockReader's default), or
  // uncut (see above), and outlives the buffer. The buffer takes no memory
  // before its first fill.
  explicit TextBuffer(BlockReader& file, size_t blockSize, size_t lineCap = 0, size_t firstSize = 0);

  const char* Data() const { return data_; }
  char* Data() { return data_; }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  // The file offset of Data()[0].
  uint64_t Offset() const { return offset_; }
  bool Ended() const { return ended_; }
  // Whether the buffer is full with one line at the cap (see above).
  bool LineOverCap() const { return size_ == capacity_ && capacity_ == lineCap_ && keptAll_; }

  // Keeps the held bytes from `keepFrom` on and reads at most `limit` more
  // bytes after them; returns how many came (0: the text has ended, or the line
  // is over the cap, or `limit` was 0).
  size_t Fill(size_t keepFrom, uint64_t limit = UINT64_MAX);

  // Drops every held byte; the next fill reads from file offset `offset`, where
  // the file now stands (just opened, or moved there by its Seek).
  void Restart(uint64_t offset);

  // Drops the held bytes and reads on to the end of the line they belong to:
  // afterwards the bytes after its LF are held at the front. False, and the
  // text ended, when it ends before a line end: at the end of the file or at a
  // Ctrl-Z.
  bool PassOverLine();

  // After the text has ended at the end of the file: whether more has been
  // appended since, which is then held. A text ended by Ctrl-Z stays ended.
  bool ResumeAfterEnd();

 private:
  // Makes the buffer `capacity` bytes, keeping the held bytes from `keepFrom`
  // on at its front.
  void Reallocate(size_t capacity, size_t keepFrom);

  BlockReader& file_;
  size_t blockSize_;
  size_t lineCap_;
  size_t firstSize_;
  // The allocation: one line feed, then capacity_ bytes.
  std::unique_ptr<char[]> storage_;
  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
  uint64_t offset_ = 0;
  bool ended_ = false;
  bool endedAtCtrlZ_ = false;  // PassOverLine met a Ctrl-Z of an uncut file
  bool keptAll_ = false;  // the last fill was asked to keep a full buffer
};

}  // namespace orvatrix
