// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/BbsUser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "support/ProgramRuns.h"

namespace orvatrix::testing {

namespace fs = std::filesystem;

bool AsRoot() { return ::geteuid() == 0; }

bool BbsUserCannotRunIt() { return AsRoot() && !ProgramRunsAs(kBbsUser); }

void GiveToBbsUser(const fs::path& path) {
  if (!AsRoot()) return;
  ASSERT_EQ(::lchown(path.c_str(), kBbsUser, kBbsUser), 0) << path;
  if (fs::is_directory(fs::symlink_status(path))) {
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kBbsUser, kBbsUser), 0) << entry.path();
    }
  }
}

void SetWritable(const fs::path& path, bool writable) {
  const bool directory = fs::is_directory(path);
  if (AsRoot()) {
    // Root's file, which the BBS user may read but not write.
    const uid_t owner = writable ? kBbsUser : 0;
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), directory ? 0755 : 0644), 0) << path;
  } else {
    ASSERT_EQ(::chmod(path.c_str(), (directory ? 0555 : 0444) | (writable ? 0200 : 0)), 0) << path;
  }
}

void SetReadable(const fs::path& path, bool readable) {
  if (AsRoot()) {
    const uid_t owner = readable ? kBbsUser : 0;
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0) << path;
  } else {
    ASSERT_EQ(::chmod(path.c_str(), readable ? 0644 : 0), 0) << path;
  }
}

int RunAsBbsUser(const fs::path& dir, const std::vector<std::string>& arguments, std::string& output) {
  const fs::path outputFile = dir.parent_path() / "output";
  const int status = WaitFor(StartProgram(dir, arguments, &outputFile, AsRoot() ? kBbsUser : static_cast<uid_t>(-1)));
  output = ReadHostFile(outputFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasLine(const std::string& text, const std::string& start, const std::string& piece) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0 && line.find(piece) != std::string::npos) return true;
  }
  return false;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

}  // namespace orvatrix::testing
