// SPDX-License-Identifier: GPL-3.0-or-later
// The one door to the host: every call the system makes to the machine, for
// files, directories, the clock, the free memory, the environment, the console
// and the callbook, passes through a Door. The real host implements it
// (HostDoor); a test or fault layer wraps one (DoorWrapper) and overrides what it
// needs, so that a failure injected there takes the same path as a real one.
//
// The file calls are the host's own, one door call for one system call, on host
// paths that the layers above have already resolved from DOS names: they return
// what the POSIX call of the same job returns (-1, or a negative count, with
// errno set on failure). Nothing above platform/ calls them directly; the DOS
// name layer (DosPath.h, FileSystem.h and the readers and writers) does.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/DirectoryNames.h"
#include "platform/UnsyncedChanges.h"
#include "text/DateTimeText.h"

struct stat;

namespace orvatrix {

// The kinds of door call, as the fault seam counts them and the tests report
// them. Write is write and writev; Pwrite a write at an offset (the journal's
// record, the tagline counter); Stat stat, lstat, fstatat and access; Rename also
// the link of a rename that may not replace; WriteBack the start of a write-back.
enum class DoorCall : uint8_t {
  Open, Read, Write, Pwrite, Fsync, Fdatasync, Fstat, Stat, Close, ReadDir, Rename, Unlink, Truncate, Lock, Lease,
  WriteBack
};
constexpr size_t kDoorCallKinds = 16;

// The kind's name as the tests report it ("open", "write", "fsync", ...).
const char* DoorCallName(DoorCall kind);

// One batch of a directory's entries as one read of the host gives them. The
// names point into the batch and stay valid until its next read.
struct DirectoryBatch {
  struct Entry {
    const char* Name;
    unsigned char Type;  // DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN, ...
  };
  std::vector<Entry> Entries;
  alignas(8) char Room[32 * 1024];
};

class Door {
 public:
  Door() = default;
  virtual ~Door() = default;
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Files and directories. Open adds O_CLOEXEC and creates files 0666 (less the
  // umask).
  virtual int Open(const std::string& path, int flags) = 0;
  virtual ssize_t Read(int fd, void* into, size_t size) = 0;
  virtual ssize_t ReadAt(int fd, void* into, size_t size, uint64_t offset) = 0;
  virtual ssize_t Write(int fd, const void* from, size_t size) = 0;
  virtual ssize_t WriteGathered(int fd, const iovec* pieces, int count) = 0;
  virtual ssize_t WriteAt(int fd, const void* from, size_t size, uint64_t offset) = 0;
  virtual int Sync(int fd) = 0;      // fsync
  virtual int SyncData(int fd) = 0;  // fdatasync
  // Lets the host start writing the file's bytes to the disk now, without
  // waiting (sync_file_range with SYNC_FILE_RANGE_WRITE; nothing where the host
  // has no such call), so that a sync later has less to wait for. It makes
  // nothing durable.
  virtual int StartWriteBack(int fd) = 0;
  virtual int StatOpen(int fd, struct stat& info) = 0;
  // stat(2), or lstat(2) without `followLinks`.
  virtual int StatPath(const std::string& path, struct stat& info, bool followLinks) = 0;
  // fstatat(2) of a name in an open directory, following links.
  virtual int StatInDirectory(int directoryFd, const char* name, struct stat& info) = 0;
  virtual int Access(const std::string& path, int mode) = 0;
  virtual int TruncateOpen(int fd, uint64_t length) = 0;
  virtual int TruncatePath(const std::string& path, uint64_t length) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // A rename that fails with EEXIST when `to` exists; EINVAL, ENOSYS or
  // EOPNOTSUPP where the host cannot rename that way.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The next entries of a directory opened with O_DIRECTORY: their count, 0 at
  // the end, -1 on failure.
  virtual ssize_t ReadDirectory(int directoryFd, DirectoryBatch& batch) = 0;
  // flock(2) and the read lease of fcntl(F_SETLEASE); a host without leases
  // fails the lease with EINVAL.
  virtual int Lock(int fd, int operation) = 0;
  virtual int Lease(int fd, int type) = 0;

  // The clock: local date and time (TZ honoured), a file time in local time, and
  // the wall clock for ages of files.
  virtual LocalTime Now() = 0;
  virtual LocalTime LocalTimeOf(std::time_t time) = 0;
  virtual timespec WallClock() = 0;
  // Memory still free for new data, in bytes.
  virtual uint64_t FreeMemory() = 0;
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  virtual Console& TheConsole() = 0;
  // The callbook: nothing when the host has none; else the name it lists for the
  // call (case aside), cut to 11 characters, or "" when the call is not listed.
  virtual std::optional<std::string> LookUpName(const std::string& call) = 0;
  // The user this process runs as, and a user's login name (nothing when the
  // host knows none).
  virtual unsigned EffectiveUser() = 0;
  virtual std::optional<std::string> UserName(unsigned user) = 0;

  // The names of directories read so far, so that a DOS name need not read its
  // directory again; each door has its own, and each run starts with it empty.
  DirectoryNames& Names() { return names_; }
  // What the file layer changed through this door and has not yet synced.
  UnsyncedChanges& Unsynced() { return unsynced_; }

 private:
  DirectoryNames names_;
  UnsyncedChanges unsynced_;
};

// Forwards every call to a target door; a layer over a door derives from it and
// overrides the calls it changes.
class DoorWrapper : public Door {
 public:
  explicit DoorWrapper(Door& target) : target_(target) {}
  Door& Target() { return target_; }

  int Open(const std::string& path, int flags) override { return target_.Open(path, flags); }
  ssize_t Read(int fd, void* into, size_t size) override { return target_.Read(fd, into, size); }
  ssize_t ReadAt(int fd, void* into, size_t size, uint64_t offset) override {
    return target_.ReadAt(fd, into, size, offset);
  }
  ssize_t Write(int fd, const void* from, size_t size) override { return target_.Write(fd, from, size); }
  ssize_t WriteGathered(int fd, const iovec* pieces, int count) override {
    return target_.WriteGathered(fd, pieces, count);
  }
  ssize_t WriteAt(int fd, const void* from, size_t size, uint64_t offset) override {
    return target_.WriteAt(fd, from, size, offset);
  }
  int Sync(int fd) override { return target_.Sync(fd); }
  int SyncData(int fd) override { return target_.SyncData(fd); }
  int StartWriteBack(int fd) override { return target_.StartWriteBack(fd); }
  int StatOpen(int fd, struct stat& info) override { return target_.StatOpen(fd, info); }
  int StatPath(const std::string& path, struct stat& info, bool followLinks) override {
    return target_.StatPath(path, info, followLinks);
  }
  int StatInDirectory(int directoryFd, const char* name, struct stat& info) override {
    return target_.StatInDirectory(directoryFd, name, info);
  }
  int Access(const std::string& path, int mode) override { return target_.Access(path, mode); }
  int TruncateOpen(int fd, uint64_t length) override { return target_.TruncateOpen(fd, length); }
  int TruncatePath(const std::string& path, uint64_t length) override { return target_.TruncatePath(path, length); }
  int Close(int fd) override { return target_.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override { return target_.Rename(from, to); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return target_.RenameNoReplace(from, to);
  }
  int Link(const std::string& from, const std::string& to) override { return target_.Link(from, to); }
  int Unlink(const std::string& path) override { return target_.Unlink(path); }
  ssize_t ReadDirectory(int directoryFd, DirectoryBatch& batch) override {
    return target_.ReadDirectory(directoryFd, batch);
  }
  int Lock(int fd, int operation) override { return target_.Lock(fd, operation); }
  int Lease(int fd, int type) override { return target_.Lease(fd, type); }

  LocalTime Now() override { return target_.Now(); }
  LocalTime LocalTimeOf(std::time_t time) override { return target_.LocalTimeOf(time); }
  timespec WallClock() override { return target_.WallClock(); }
  uint64_t FreeMemory() override { return target_.FreeMemory(); }
  std::optional<std::string> Environment(const std::string& name) override { return target_.Environment(name); }
  Console& TheConsole() override { return target_.TheConsole(); }
  std::optional<std::string> LookUpName(const std::string& call) override { return target_.LookUpName(call); }
  unsigned EffectiveUser() override { return target_.EffectiveUser(); }
  std::optional<std::string> UserName(unsigned user) override { return target_.UserName(user); }

 private:
  Door& target_;
};

}  // namespace orvatrix
