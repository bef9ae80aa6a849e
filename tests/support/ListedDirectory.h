// SPDX-License-Identifier: GPL-3.0-or-later
// A host on which one directory lists names the test chooses, in the order it
// chooses (the real file system chooses its own): reads of that directory give
// the names a batch of at most 512 at a time, each an ordinary file of the given
// size. The directory itself must exist (it may be empty); everything else is
// the host's.
#pragma once

#include <string>
#include <vector>

#include "platform/Door.h"

namespace orvatrix::testing {

class ListedDirectory : public DoorWrapper {
 public:
  ListedDirectory(Door& target, std::string hostDirectory, std::vector<std::string> names, uint64_t size);

  int Open(const std::string& path, int flags) override;
  ssize_t ReadDirectory(int directoryFd, DirectoryBatch& batch) override;
  int StatInDirectory(int directoryFd, const char* name, struct stat& info) override;
  int Close(int fd) override;

 private:
  std::string hostDirectory_;
  std::vector<std::string> names_;
  uint64_t size_;
  int listed_ = -1;  // the descriptor the listed directory is open on
  size_t next_ = 0;
};

}  // namespace orvatrix::testing
