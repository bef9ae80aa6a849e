// SPDX-License-Identifier: GPL-3.0-or-later
// The real host behind the door: the system calls of this machine, its clock,
// memory and environment, the process's console, and the callbook file that
// ORVATRIX_CALLBOOK names. The only place where the system calls the host.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Door.h"

namespace orvatrix {

// The environment variable that names the callbook file of this host.
inline constexpr const char* kCallbookVariable = "ORVATRIX_CALLBOOK";
// A name is cut to this many characters.
inline constexpr size_t kCallbookNameLength = 11;

// The callbook file's calls and names: one call per line, one or more blanks,
// then the name (trailing blanks dropped); blank lines and lines beginning with
// "#" are ignored; the calls are kept upper-cased, each name cut to 11
// characters and before any NUL. The first line of a call counts.
std::map<std::string, std::string> ParseCallbook(const std::string& contents);

// The callbook file at `hostPath`, read through `door`; nothing when it cannot
// be read, and then `warning` says so.
std::optional<std::map<std::string, std::string>> ReadCallbookFile(Door& door, const std::string& hostPath,
                                                                   std::string& warning);

class HostDoor : public Door {
 public:
  HostDoor();

  // Answers LookUpName from the callbook file at `hostPath`; "" when it was
  // read, else the warning to show (the host then has no callbook).
  std::string UseCallbookFile(const std::string& hostPath);

  int Open(const std::string& path, int flags) override;
  ssize_t Read(int fd, void* into, size_t size) override;
  ssize_t ReadAt(int fd, void* into, size_t size, uint64_t offset) override;
  ssize_t Write(int fd, const void* from, size_t size) override;
  ssize_t WriteGathered(int fd, const iovec* pieces, int count) override;
  ssize_t WriteAt(int fd, const void* from, size_t size, uint64_t offset) override;
  int Sync(int fd) override;
  int SyncData(int fd) override;
  int StartWriteBack(int fd) override;
  int StatOpen(int fd, struct stat& info) override;
  int StatPath(const std::string& path, struct stat& info, bool followLinks) override;
  int StatInDirectory(int directoryFd, const char* name, struct stat& info) override;
  int Access(const std::string& path, int mode) override;
  int TruncateOpen(int fd, uint64_t length) override;
  int TruncatePath(const std::string& path, uint64_t length) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  ssize_t ReadDirectory(int directoryFd, DirectoryBatch& batch) override;
  int Lock(int fd, int operation) override;
  int Lease(int fd, int type) override;

  LocalTime Now() override;
  LocalTime LocalTimeOf(std::time_t time) override;
  timespec WallClock() override;
  uint64_t FreeMemory() override;
  std::optional<std::string> Environment(const std::string& name) override;
  Console& TheConsole() override { return console_; }
  std::optional<std::string> LookUpName(const std::string& call) override;
  unsigned EffectiveUser() override;
  std::optional<std::string> UserName(unsigned user) override;

 private:
  Console console_;
  std::optional<std::map<std::string, std::string>> callbook_;
};

}  // namespace orvatrix
