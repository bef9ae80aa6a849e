// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ListedDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace orvatrix::testing {

namespace {

std::string WithoutSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

ListedDirectory::ListedDirectory(Door& target, std::string hostDirectory, std::vector<std::string> names,
                                 uint64_t size)
    : DoorWrapper(target), hostDirectory_(WithoutSeparator(std::move(hostDirectory))), names_(std::move(names)),
      size_(size) {}

int ListedDirectory::Open(const std::string& path, int flags) {
  const int fd = DoorWrapper::Open(path, flags);
  if (fd >= 0 && WithoutSeparator(path) == hostDirectory_ && (flags & O_DIRECTORY)) {
    listed_ = fd;
    next_ = 0;
  }
  return fd;
}

ssize_t ListedDirectory::ReadDirectory(int directoryFd, DirectoryBatch& batch) {
  if (directoryFd != listed_) return DoorWrapper::ReadDirectory(directoryFd, batch);
  batch.Entries.clear();
  size_t used = 0;
  for (; next_ < names_.size() && batch.Entries.size() < 512; ++next_) {
    const std::string& name = names_[next_];
    if (used + name.size() + 1 > sizeof batch.Room) break;
    std::memcpy(batch.Room + used, name.c_str(), name.size() + 1);
    batch.Entries.push_back({batch.Room + used, DT_REG});
    used += name.size() + 1;
  }
  return static_cast<ssize_t>(batch.Entries.size());
}

int ListedDirectory::StatInDirectory(int directoryFd, const char* name, struct stat& info) {
  if (directoryFd != listed_) return DoorWrapper::StatInDirectory(directoryFd, name, info);
  if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
    errno = ENOENT;
    return -1;
  }
  info = {};
  info.st_mode = S_IFREG | 0644;
  info.st_size = static_cast<off_t>(size_);
  return 0;
}

int ListedDirectory::Close(int fd) {
  if (fd == listed_) listed_ = -1;
  return DoorWrapper::Close(fd);
}

}  // namespace orvatrix::testing
