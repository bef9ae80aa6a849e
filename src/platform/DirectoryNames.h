// SPDX-License-Identifier: GPL-3.0-or-later
// The names of directories read before, so that a DOS name missing in the case
// given costs no more than the one try of the name as given. Each door holds one
// (Door::Names); each run starts with it empty. Every file this process creates,
// renames or deletes keeps it true; a name that someone else gives a file of such
// a directory in another case while a run goes on is found by the next run (the
// name in the case given is always tried afresh). Large directories are not
// kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvatrix {

class DirectoryNames {
 public:
  // A directory of more names than this is not kept.
  static constexpr size_t kMostNamesKept = 4096;

  struct CaseGroup {
    std::string First;  // the first name in byte order that has this upper case
    size_t Cases = 1;   // how many names have it
  };
  // A directory's names by their upper case.
  using Directory = std::unordered_map<std::string, CaseGroup>;

  // The kept match for `component` in the directory `directoryKey` ("" when it
  // has none), or nothing when the directory is not kept. The key is the
  // directory's host path with its separator, "." for the current one.
  const std::string* Match(const std::string& directoryKey, std::string_view component) const;

  // Keeps the names read of a directory.
  void Keep(const std::string& directoryKey, Directory names);

  // What this process does to a directory's names: a file created (or renamed
  // to) `hostPath` is added; a file deleted (or renamed away) makes its
  // directory be read again when another case of its name may remain.
  void NoteCreated(const std::string& hostPath);
  void NoteRemoved(const std::string& hostPath);

  void Forget() { directories_.clear(); }

 private:
  std::unordered_map<std::string, Directory> directories_;
};

// The key under which a host path's directory is kept, and its last component.
std::string DirectoryKeyOf(const std::string& hostPath, std::string& name);

}  // namespace orvatrix
