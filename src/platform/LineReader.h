// SPDX-License-Identifier: GPL-3.0-or-later
// Text files read line by line through the text buffer. A line ends at LF; a CR
// right before the LF is not part of it, so LF and CR LF files read the same. A
// Ctrl-Z byte (1Ah) ends the text. Every other byte, NUL included, belongs to
// the line. The last line may lack its line end. A line longer than the buffer
// passes through it in pieces: only what the caller keeps of it is held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/BlockReader.h"
#include "platform/TextBuffer.h"

namespace orvatrix {

class LineReader {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;
  // The first read of a file takes this much; each read that fills the buffer
  // doubles it, up to kBlockSize, so a short file costs a short buffer.
  static constexpr size_t kFirstBlockSize = 16 * 1024;

  LineReader() = default;
  // Opens the DOS name for reading; throws RunError when it cannot.
  LineReader(Door& door, std::string_view dosName) { Open(door, dosName); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void Open(Door& door, std::string_view dosName);
  // Opens the DOS name only when it is an ordinary file; anything else is "File
  // NOT found" (53). For files named by requesters.
  void OpenOrdinary(Door& door, std::string_view dosName);
  // Opens the DOS name when it exists; false, and nothing open, when there is no
  // file of that name. Other failures throw as Open does.
  bool OpenIfPresent(Door& door, std::string_view dosName);
  // Tells failures as about `dosName` (see BlockReader::ShowAs).
  void ShowAs(std::string dosName) { file_.ShowAs(std::move(dosName)); }
  bool IsOpen() const { return file_.IsOpen(); }
  void Close();

  // Whether no line is left: the end of the file or a Ctrl-Z has been reached.
  bool AtEnd();

  // Reads the next line into `line`. Reading at the end is the failure "Input
  // past end of file" (62).
  void ReadLine(std::string& line);

  // Reads the next line but keeps only its first `limit` bytes; the rest is passed
  // over without being held. Returns whether the whole line was kept.
  bool ReadLine(std::string& line, size_t limit);

  // Reads the next line but keeps only the first `keep` bytes that follow its
  // leading blanks; the rest of the line is passed over without being held.
  // Used where only the start of a line matters, so that a line of any length
  // costs no memory.
  void ReadLineStart(std::string& start, size_t keep);

  // Goes on reading at `offset` of the file.
  void Seek(uint64_t offset);

  // After the end was reached: whether more text has been appended to the file
  // since, which the reader then goes on with. A text ended by Ctrl-Z stays ended.
  bool ResumeAfterEnd();

  // The offset of the next unread byte in the file.
  uint64_t Position() const { return text_.Offset() + pos_; }

  const std::string& HostName() const { return file_.HostName(); }

 private:
  // Refills the buffer when it is used up; false when no byte is left.
  bool Fill();
  // The one line reading loop: keeps at most `keep` bytes of the line (after its
  // leading blanks when asked); returns whether all of it was kept.
  bool ReadLineKeeping(std::string& line, size_t keep, bool dropLeadingBlanks);

  BlockReader file_;
  TextBuffer text_{file_, kBlockSize, kBlockSize, kFirstBlockSize};
  size_t pos_ = 0;  // the next unread byte of the buffer
};

}  // namespace orvatrix
