// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostDoor.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

// The whole of a host file; false, errno set, when it cannot be read.
bool ReadWholeFile(Door& door, const std::string& hostPath, std::string& contents) {
  const int fd = door.Open(hostPath, O_RDONLY);
  if (fd < 0) return false;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = door.Read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      door.Close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    contents.append(block, static_cast<size_t>(got));
  }
  door.Close(fd);
  return true;
}

}  // namespace

std::map<std::string, std::string> ParseCallbook(const std::string& contents) {
  std::map<std::string, std::string> names;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string_view line(contents.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimLeadingBlanks(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    const std::string call = ToUpperAscii(line.substr(0, blank));
    std::string_view name = blank == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(blank));
    name = name.substr(0, std::min(name.find('\0'), kCallbookNameLength));
    names.emplace(call, std::string(name));
  }
  return names;
}

std::optional<std::map<std::string, std::string>> ReadCallbookFile(Door& door, const std::string& hostPath,
                                                                   std::string& warning) {
  std::string contents;
  if (!ReadWholeFile(door, hostPath, contents)) {
    warning = "callbook file " + hostPath + " cannot be read (" + std::strerror(errno) + "); replies carry no names";
    return std::nullopt;
  }
  return ParseCallbook(contents);
}

HostDoor::HostDoor() : console_(ProcessConsole()) {}

std::string HostDoor::UseCallbookFile(const std::string& hostPath) {
  std::string warning;
  callbook_ = ReadCallbookFile(*this, hostPath, warning);
  return warning;
}

int HostDoor::Open(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); }

ssize_t HostDoor::Read(int fd, void* into, size_t size) { return ::read(fd, into, size); }

ssize_t HostDoor::ReadAt(int fd, void* into, size_t size, uint64_t offset) {
  return ::pread(fd, into, size, static_cast<off_t>(offset));
}

ssize_t HostDoor::Write(int fd, const void* from, size_t size) { return ::write(fd, from, size); }

ssize_t HostDoor::WriteGathered(int fd, const iovec* pieces, int count) { return ::writev(fd, pieces, count); }

ssize_t HostDoor::WriteAt(int fd, const void* from, size_t size, uint64_t offset) {
  return ::pwrite(fd, from, size, static_cast<off_t>(offset));
}

int HostDoor::Sync(int fd) { return ::fsync(fd); }

int HostDoor::SyncData(int fd) {
#if defined(__APPLE__)
  return ::fsync(fd);
#else
  return ::fdatasync(fd);
#endif
}

int HostDoor::StartWriteBack(int fd) {
#if defined(__linux__)
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  return 0;
#endif
}

int HostDoor::StatOpen(int fd, struct stat& info) { return ::fstat(fd, &info); }

int HostDoor::StatPath(const std::string& path, struct stat& info, bool followLinks) {
  return followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
}

int HostDoor::StatInDirectory(int directoryFd, const char* name, struct stat& info) {
  return ::fstatat(directoryFd, name, &info, 0);
}

int HostDoor::Access(const std::string& path, int mode) { return ::access(path.c_str(), mode); }

int HostDoor::TruncateOpen(int fd, uint64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)); }

int HostDoor::TruncatePath(const std::string& path, uint64_t length) {
  return ::truncate(path.c_str(), static_cast<off_t>(length));
}

int HostDoor::Close(int fd) { return ::close(fd); }

int HostDoor::Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int HostDoor::RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

int HostDoor::Link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()); }

int HostDoor::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

// The names are read with getdents64 itself where there is one: opendir would
// also fstat the directory, one call more for every listing.
ssize_t HostDoor::ReadDirectory(int directoryFd, DirectoryBatch& batch) {
  batch.Entries.clear();
#if defined(__linux__)
  const ssize_t got = ::getdents64(directoryFd, batch.Room, sizeof batch.Room);
  if (got <= 0) return got;
  for (ssize_t at = 0; at < got;) {
    const auto* entry = reinterpret_cast<const struct dirent64*>(batch.Room + at);
    batch.Entries.push_back({entry->d_name, entry->d_type});
    at += entry->d_reclen;
  }
#else
  // One readdir pass over a duplicate of the descriptor, its names copied
  // into the batch's room.
  const int copy = ::dup(directoryFd);
  DIR* directory = copy < 0 ? nullptr : ::fdopendir(copy);
  if (directory == nullptr) return -1;
  size_t used = 0;
  while (const dirent* entry = ::readdir(directory)) {
    const size_t size = std::strlen(entry->d_name) + 1;
    if (used + size > sizeof batch.Room) break;
    std::memcpy(batch.Room + used, entry->d_name, size);
    batch.Entries.push_back({batch.Room + used, entry->d_type});
    used += size;
  }
  ::closedir(directory);
#endif
  return static_cast<ssize_t>(batch.Entries.size());
}

int HostDoor::Lock(int fd, int operation) { return ::flock(fd, operation); }

int HostDoor::Lease(int fd, int type) {
#ifdef F_SETLEASE
  return ::fcntl(fd, F_SETLEASE, type);
#else
  (void)fd;
  (void)type;
  errno = EINVAL;
  return -1;
#endif
}

LocalTime HostDoor::Now() { return LocalTimeOf(std::time(nullptr)); }

LocalTime HostDoor::LocalTimeOf(std::time_t time) {
  std::tm parts{};
  ::localtime_r(&time, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

timespec HostDoor::WallClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

uint64_t HostDoor::FreeMemory() {
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
      unsigned long long kilobytes = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
        std::fclose(meminfo);
        return static_cast<uint64_t>(kilobytes) * 1024;
      }
    }
    std::fclose(meminfo);
  }
  struct sysinfo info;
  if (::sysinfo(&info) == 0) return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  return 0;
}

std::optional<std::string> HostDoor::Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> HostDoor::LookUpName(const std::string& call) {
  if (!callbook_) return std::nullopt;
  const auto found = callbook_->find(ToUpperAscii(call));
  return found == callbook_->end() ? std::string() : found->second;
}

unsigned HostDoor::EffectiveUser() { return static_cast<unsigned>(::geteuid()); }

std::optional<std::string> HostDoor::UserName(unsigned user) {
  if (const passwd* entry = ::getpwuid(static_cast<uid_t>(user))) return std::string(entry->pw_name);
  return std::nullopt;
}

}  // namespace orvatrix
