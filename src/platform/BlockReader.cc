// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BlockReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/Door.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"

namespace orvatrix {


BlockReader::~BlockReader() { Close(); }

void BlockReader::Open(Door& door, std::string_view dosName, bool cutAtCtrlZ) {
  Close();
  cutAtCtrlZ_ = cutAtCtrlZ;
  door_ = &door;
  dosName_ = dosName;
  fd_ = OpenDosName(door, dosName, O_RDONLY, hostPath_);
  offset_ = 0;
  ended_ = false;
}

void BlockReader::OpenOrdinary(Door& door, std::string_view dosName, bool cutAtCtrlZ) {
  Close();
  cutAtCtrlZ_ = cutAtCtrlZ;
  door_ = &door;
  dosName_ = dosName;
  fd_ = OpenDosOrdinaryFile(door, dosName, hostPath_, lengthAtOpen_);
  offset_ = 0;
  ended_ = false;
}

// The reads say where they read (pread), so going elsewhere costs no call.
void BlockReader::Seek(uint64_t offset) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "seek in a file that is not open");
  offset_ = offset;
  ended_ = false;
  endedAtCtrlZ_ = false;
}

bool BlockReader::ResumeAfterEnd() {
  if (fd_ < 0 || endedAtCtrlZ_) return false;
  ended_ = false;
  return true;
}

void BlockReader::Fail(int osError) const { ThrowForErrno(*door_, osError, dosName_, hostPath_); }

LocalTime BlockReader::ModifiedLocalTime() const {
  struct stat status {};
  if (door_->StatOpen(fd_, status) != 0) Fail(errno);
  return door_->LocalTimeOf(status.st_mtime);
}

void BlockReader::Close() {
  if (fd_ >= 0) door_->Close(fd_);
  fd_ = -1;
  ended_ = true;
  endedAtCtrlZ_ = false;
}

size_t BlockReader::Read(char* into, size_t size) {
  if (ended_ || size == 0) return 0;
  ssize_t got;
  do {
    got = door_->ReadAt(fd_, into, size, offset_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Fail(errno);
  if (got == 0) {
    ended_ = true;
    return 0;
  }
  offset_ += static_cast<uint64_t>(got);
  if (!cutAtCtrlZ_) return static_cast<size_t>(got);
  if (const void* mark = std::memchr(into, kTextEndByte, static_cast<size_t>(got))) {
    ended_ = true;
    endedAtCtrlZ_ = true;
    return static_cast<size_t>(static_cast<const char*>(mark) - into);
  }
  return static_cast<size_t>(got);
}

}  // namespace orvatrix
