// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UnsyncedChanges.h"

#include "platform/DirectoryNames.h"

namespace orvatrix {

namespace {

std::string DirectoryOf(const std::string& hostPath) {
  std::string name;
  return DirectoryKeyOf(hostPath, name);
}

}  // namespace

void UnsyncedChanges::NoteBytes(const std::string& hostPath, std::string_view dosName) {
  // A file is noted at every opening (the tagline counter at every reply); one
  // noted before costs no copy of its names.
  if (files_.find(hostPath) == files_.end()) files_.emplace(hostPath, dosName);
}

void UnsyncedChanges::NoteName(const std::string& hostPath) { directories_.insert(DirectoryOf(hostPath)); }

void UnsyncedChanges::NoteRenamed(const std::string& fromHostPath, const std::string& toHostPath) {
  if (const auto noted = files_.find(fromHostPath); noted != files_.end()) {
    std::string dosName = std::move(noted->second);
    files_.erase(noted);
    files_[toHostPath] = std::move(dosName);
  }
  NoteName(fromHostPath);
  NoteName(toHostPath);
}

void UnsyncedChanges::NoteDeleted(const std::string& hostPath) {
  files_.erase(hostPath);
  NoteName(hostPath);
}

void UnsyncedChanges::Forget() {
  files_.clear();
  directories_.clear();
}

}  // namespace orvatrix
