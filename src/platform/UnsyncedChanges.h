// SPDX-License-Identifier: GPL-3.0-or-later
// What this process changed on the disk and has not yet made durable: the
// files whose bytes it appended, overwrote or cut, and the directories whose
// names it changed (a file created, renamed or deleted there). Each door holds
// one (Door::Unsynced); the file layer notes every change it makes, and
// SyncChanges (FileSystem.h) makes them durable, the bytes before the names.
// A power cut may take whatever is noted here; a killed process loses none of
// it, since the host still holds it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace orvatrix {

class UnsyncedChanges {
 public:
  // The file at `hostPath`, known to the user as `dosName`, got new bytes.
  void NoteBytes(const std::string& hostPath, std::string_view dosName);
  // A name in the directory of `hostPath` was created or removed.
  void NoteName(const std::string& hostPath);
  // A file was renamed: its noted bytes go with it, and both directories
  // changed.
  void NoteRenamed(const std::string& fromHostPath, const std::string& toHostPath);
  // A file was deleted: its bytes need no sync any more.
  void NoteDeleted(const std::string& hostPath);
  // The file's bytes, or the directory's names, were made durable.
  void NoteSynced(const std::string& hostPath) { files_.erase(hostPath); }
  void NoteDirectorySynced(const std::string& key) { directories_.erase(key); }

  // The files by host path, each with its DOS name; the directories by the
  // key DirectoryKeyOf gives ("." or a path ending in "/").
  const std::map<std::string, std::string>& Files() const { return files_; }
  const std::set<std::string>& Directories() const { return directories_; }
  bool Empty() const { return files_.empty() && directories_.empty(); }

  void Forget();

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;
};

}  // namespace orvatrix
