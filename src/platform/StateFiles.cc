// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StateFiles.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/DosPath.h"
#include "platform/Door.h"
#include "platform/RunError.h"

namespace orvatrix {

FileLock::~FileLock() { Release(); }

bool FileLock::TryAcquire(Door& door, std::string_view dosName) {
  Release();
  std::string host;
  const int fd = OpenDosName(door, dosName, O_RDWR | O_CREAT, host);
  int locked;
  do {
    locked = door.Lock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    door.Close(fd);
    if (error == EWOULDBLOCK) return false;
    ThrowForErrno(door, error, dosName, host);
  }
  door_ = &door;
  fd_ = fd;
  return true;
}

bool FileLock::HeldElsewhere(Door& door, std::string_view dosName) {
  std::string host;
  int fd;
  try {
    fd = OpenDosName(door, dosName, O_RDONLY, host);
  } catch (const RunError&) {
    return false;
  }
  int locked;
  do {
    locked = door.Lock(fd, LOCK_SH | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  const bool held = locked != 0 && errno == EWOULDBLOCK;
  door.Close(fd);
  return held;
}

void FileLock::Release() {
  if (fd_ >= 0) door_->Close(fd_);
  fd_ = -1;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Open(Door& door, std::string_view dosName) {
  Close();
  door_ = &door;
  dosName_ = dosName;
  fd_ = OpenDosName(door, dosName, O_RDWR | O_CREAT, hostPath_);
}

void RecordFile::Write(std::string_view record, uint64_t offset) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "write to a record file that is not open");
  for (;;) {
    const ssize_t written = door_->WriteAt(fd_, record.data(), record.size(), offset);
    if (written == static_cast<ssize_t>(record.size())) return;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowForErrno(*door_, errno, dosName_, hostPath_);
    throw RunError(kDiskFull, ENOSPC, dosName_, hostPath_);
  }
}

void RecordFile::Sync() {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "sync of a record file that is not open");
  // A file system that cannot sync (EINVAL) keeps nothing back either.
  if (door_->SyncData(fd_) != 0 && errno != EINVAL) ThrowForErrno(*door_, errno, dosName_, hostPath_);
}

void RecordFile::Close() {
  if (fd_ >= 0) door_->Close(fd_);
  fd_ = -1;
}

}  // namespace orvatrix
