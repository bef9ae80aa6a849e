// SPDX-License-Identifier: GPL-3.0-or-later
// Host files that the run keeps for itself beside the request file: the lock that
// keeps two runs of one server apart, and a small record rewritten in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvatrix {

class Door;

// An advisory lock (flock) on a lock file, held until the object goes or the
// process ends; a lock of a process that died is free again.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates the lock file when missing and takes the lock without waiting; false
  // when another process holds it. Throws RunError when the file cannot be opened.
  bool TryAcquire(Door& door, std::string_view dosName);
  bool IsHeld() const { return fd_ >= 0; }
  // Whether another process holds the lock of this lock file now; the file is
  // neither created nor changed.
  static bool HeldElsewhere(Door& door, std::string_view dosName);
  void Release();

 private:
  Door* door_ = nullptr;
  int fd_ = -1;
};

// A file of short records of one length at fixed places, each replaced by a
// single write, so that a process killed at any moment leaves either the old or
// the new record there. Its writes are not noted for SyncChanges: the owner
// syncs the file itself, after the bytes its records speak of.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file, creating it when missing.
  void Open(Door& door, std::string_view dosName);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes the record at `offset`.
  void Write(std::string_view record, uint64_t offset = 0);
  // Makes the records written so far durable (fdatasync).
  void Sync();
  void Close();

 private:
  Door* door_ = nullptr;
  int fd_ = -1;
  std::string dosName_;
  std::string hostPath_;
};

}  // namespace orvatrix
