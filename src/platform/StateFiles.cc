#include "platform/StateFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DosPath.h"
#include "platform/FaultSeam.h"
#include "platform/RunError.h"

namespace orvatrix {

FileLock::~FileLock() { Release(); }

bool FileLock::TryAcquire(std::string_view dosName) {
  Release();
  std::string host;
  const int fd = OpenDosName(dosName, O_RDWR | O_CREAT, host);
  int locked;
  do {
    locked = FailsHere(DoorCall::Lock) ? -1 : ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    ThrowForErrno(error, host);
  }
  fd_ = fd;
  return true;
}

bool FileLock::HeldElsewhere(std::string_view dosName) {
  std::string host;
  int fd;
  try {
    fd = OpenDosName(dosName, O_RDONLY, host);
  } catch (const RunError&) {
    return false;
  }
  int locked;
  do {
    locked = FailsHere(DoorCall::Lock) ? -1 : ::flock(fd, LOCK_SH | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  const bool held = locked != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Open(std::string_view dosName) {
  Close();
  fd_ = OpenDosName(dosName, O_RDWR | O_CREAT, hostPath_);
}

void RecordFile::Write(std::string_view record) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "write to a record file that is not open");
  for (;;) {
    const ssize_t written = FailsHere(DoorCall::Journal) ? -1 : ::pwrite(fd_, record.data(), record.size(), 0);
    if (written == static_cast<ssize_t>(record.size())) return;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowForErrno(errno, hostPath_);
    throw RunError(kDiskFull, hostPath_);
  }
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace orvatrix
