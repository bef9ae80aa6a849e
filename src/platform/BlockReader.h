// SPDX-License-Identifier: GPL-3.0-or-later
// A file read in raw blocks into the caller's buffer, for searching whole
// buffers: the bytes as they stand, up to the first Ctrl-Z (1Ah), which ends the
// text as it does for every text file of the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/DateTimeText.h"

namespace orvatrix {

class Door;

class BlockReader {
 public:
  BlockReader() = default;
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Opens the DOS name for reading; throws RunError when it cannot. A caller that
  // looks for the Ctrl-Z itself, in the same pass as its own search, asks for the
  // bytes uncut.
  void Open(Door& door, std::string_view dosName, bool cutAtCtrlZ = true);
  // Opens the DOS name only when it is an ordinary file; anything else is "File
  // NOT found" (53). For files named by requesters.
  void OpenOrdinary(Door& door, std::string_view dosName, bool cutAtCtrlZ = true);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& HostName() const { return hostPath_; }
  // The DOS name failures are told by: the name it was opened by, unless
  // ShowAs gave another.
  const std::string& DosName() const { return dosName_; }
  // Tells failures as about `dosName`: the name the user knows for a hidden
  // file read in its place.
  void ShowAs(std::string dosName) { dosName_ = std::move(dosName); }

  // The length of the file when OpenOrdinary opened it.
  uint64_t LengthAtOpen() const { return lengthAtOpen_; }

  // When the open file was last modified, in local time.
  LocalTime ModifiedLocalTime() const;

  // Whether the reads from now on end the text at a Ctrl-Z.
  void CutAtCtrlZ(bool cut) { cutAtCtrlZ_ = cut; }
  // Goes on reading at `offset` of the file.
  void Seek(uint64_t offset);

  // Reads up to `size` bytes into `into`; 0 once the text has ended. Throws
  // RunError on a read failure.
  size_t Read(char* into, size_t size);

  // After Read gave 0 at the end of the file: lets the next Read look again, for
  // text appended since. False, and the text stays ended, after a Ctrl-Z.
  bool ResumeAfterEnd();

 private:
  [[noreturn]] void Fail(int osError) const;

  Door* door_ = nullptr;
  int fd_ = -1;
  std::string dosName_;
  std::string hostPath_;
  bool ended_ = true;
  uint64_t offset_ = 0;  // where the next read reads
  bool cutAtCtrlZ_ = true;
  bool endedAtCtrlZ_ = false;
  uint64_t lengthAtOpen_ = 0;
};

}  // namespace orvatrix
