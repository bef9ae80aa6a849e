// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FaultSeam.h"

#include <unistd.h>

#include <cerrno>

namespace orvatrix {

namespace {

constexpr size_t kPageSize = 4096;

}  // namespace

const char* DoorCallName(DoorCall kind) {
  static const char* const kNames[kDoorCallKinds] = {"open",   "read",   "write",    "pwrite", "fsync", "fdatasync",
                                                     "fstat",  "stat",   "close",    "readdir", "rename", "unlink",
                                                     "truncate", "lock", "lease", "writeback"};
  return kNames[static_cast<size_t>(kind)];
}

void FaultSeam::Reset() {
  calls_ = {};
  armedAt_ = {};
  armedError_ = 0;
  shortFirst_ = false;
  fired_ = false;
  beforeCrash_ = nullptr;
}

void FaultSeam::Arm(DoorCall kind, uint64_t nth, int osError, bool shortFirst) {
  armedAt_ = {};
  armedAt_[static_cast<size_t>(kind)] = calls_[static_cast<size_t>(kind)] + nth;
  armedError_ = osError;
  shortFirst_ = shortFirst;
  fired_ = false;
}

bool FaultSeam::FailsHere(DoorCall kind, size_t* length, bool killCanCut) {
  const size_t k = static_cast<size_t>(kind);
  if (++calls_[k] != armedAt_[k]) return false;
  armedAt_[k] = 0;
  if (shortFirst_ && length != nullptr && *length > 1 && (armedError_ != 0 || killCanCut)) {
    *length /= 2;
    shortFirst_ = false;
    armedAt_[k] = calls_[k] + 1;
    return false;
  }
  fired_ = true;
  if (armedError_ == 0) {
    if (beforeCrash_) beforeCrash_();
    ::_exit(kFaultSeamCrashStatus);
  }
  errno = armedError_;
  return true;
}

int FaultSeam::Open(const std::string& path, int flags) {
  return FailsHere(DoorCall::Open) ? -1 : DoorWrapper::Open(path, flags);
}

ssize_t FaultSeam::Read(int fd, void* into, size_t size) {
  return FailsHere(DoorCall::Read) ? -1 : DoorWrapper::Read(fd, into, size);
}

ssize_t FaultSeam::ReadAt(int fd, void* into, size_t size, uint64_t offset) {
  return FailsHere(DoorCall::Read) ? -1 : DoorWrapper::ReadAt(fd, into, size, offset);
}

// A kill cuts a write short only between the pages the host copies.
ssize_t FaultSeam::Write(int fd, const void* from, size_t size) {
  return FailsHere(DoorCall::Write, &size, size > kPageSize) ? -1 : DoorWrapper::Write(fd, from, size);
}

ssize_t FaultSeam::WriteGathered(int fd, const iovec* pieces, int count) {
  size_t pieceCount = static_cast<size_t>(count);
  if (FailsHere(DoorCall::Write, &pieceCount, pieceCount > 1)) return -1;
  return DoorWrapper::WriteGathered(fd, pieces, static_cast<int>(pieceCount));
}

ssize_t FaultSeam::WriteAt(int fd, const void* from, size_t size, uint64_t offset) {
  return FailsHere(DoorCall::Pwrite, &size, size > kPageSize) ? -1 : DoorWrapper::WriteAt(fd, from, size, offset);
}

int FaultSeam::Sync(int fd) { return FailsHere(DoorCall::Fsync) ? -1 : DoorWrapper::Sync(fd); }

int FaultSeam::SyncData(int fd) { return FailsHere(DoorCall::Fdatasync) ? -1 : DoorWrapper::SyncData(fd); }

int FaultSeam::StartWriteBack(int fd) {
  return FailsHere(DoorCall::WriteBack) ? -1 : DoorWrapper::StartWriteBack(fd);
}

int FaultSeam::StatOpen(int fd, struct stat& info) {
  return FailsHere(DoorCall::Fstat) ? -1 : DoorWrapper::StatOpen(fd, info);
}

int FaultSeam::StatPath(const std::string& path, struct stat& info, bool followLinks) {
  return FailsHere(DoorCall::Stat) ? -1 : DoorWrapper::StatPath(path, info, followLinks);
}

int FaultSeam::StatInDirectory(int directoryFd, const char* name, struct stat& info) {
  return FailsHere(DoorCall::Stat) ? -1 : DoorWrapper::StatInDirectory(directoryFd, name, info);
}

int FaultSeam::Access(const std::string& path, int mode) {
  return FailsHere(DoorCall::Stat) ? -1 : DoorWrapper::Access(path, mode);
}

int FaultSeam::TruncateOpen(int fd, uint64_t length) {
  return FailsHere(DoorCall::Truncate) ? -1 : DoorWrapper::TruncateOpen(fd, length);
}

int FaultSeam::TruncatePath(const std::string& path, uint64_t length) {
  return FailsHere(DoorCall::Truncate) ? -1 : DoorWrapper::TruncatePath(path, length);
}

// A close that fails has closed the descriptor all the same, as on Linux.
int FaultSeam::Close(int fd) {
  if (!FailsHere(DoorCall::Close)) return DoorWrapper::Close(fd);
  const int error = errno;
  DoorWrapper::Close(fd);
  errno = error;
  return -1;
}

int FaultSeam::Rename(const std::string& from, const std::string& to) {
  return FailsHere(DoorCall::Rename) ? -1 : DoorWrapper::Rename(from, to);
}

int FaultSeam::RenameNoReplace(const std::string& from, const std::string& to) {
  return FailsHere(DoorCall::Rename) ? -1 : DoorWrapper::RenameNoReplace(from, to);
}

int FaultSeam::Link(const std::string& from, const std::string& to) {
  return FailsHere(DoorCall::Rename) ? -1 : DoorWrapper::Link(from, to);
}

int FaultSeam::Unlink(const std::string& path) {
  return FailsHere(DoorCall::Unlink) ? -1 : DoorWrapper::Unlink(path);
}

ssize_t FaultSeam::ReadDirectory(int directoryFd, DirectoryBatch& batch) {
  return FailsHere(DoorCall::ReadDir) ? -1 : DoorWrapper::ReadDirectory(directoryFd, batch);
}

int FaultSeam::Lock(int fd, int operation) {
  return FailsHere(DoorCall::Lock) ? -1 : DoorWrapper::Lock(fd, operation);
}

int FaultSeam::Lease(int fd, int type) { return FailsHere(DoorCall::Lease) ? -1 : DoorWrapper::Lease(fd, type); }

}  // namespace orvatrix
