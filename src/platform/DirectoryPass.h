// SPDX-License-Identifier: GPL-3.0-or-later
// One read of a directory for a listing: the ordinary files whose names match a
// DOS pattern, handed out in byte order one at a time, and, from the same read,
// the entry that one more name stands for without regard to case. The names are
// held packed (their bytes, an end and twelve more each); ordering them costs a
// heap built at once and one step of it per name taken, so a listing that stops
// early pays for the names it takes, not for sorting them all. One that takes
// many (a sixteenth of them, and more than 64) has the rest sorted at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace orvatrix {

class Door;

class DirectoryPass {
 public:
  // Reads the directory of `fileSpec`, a DOS directory prefix and a pattern. A
  // missing directory has no names. `alsoFind` is looked for among all its
  // entries as HostPath would match it.
  DirectoryPass(Door& door, std::string_view fileSpec, std::string_view alsoFind);
  ~DirectoryPass();
  DirectoryPass(const DirectoryPass&) = delete;
  DirectoryPass& operator=(const DirectoryPass&) = delete;

  // The next matching ordinary file in byte order; false when all are taken.
  // The name stays valid while the pass lasts.
  bool Next(std::string_view& name);

  // The length of the directory's file `name`; throws RunError when it cannot
  // be taken.
  uint64_t LengthOf(std::string_view name) const;

  // Whether the entry that `alsoFind` stands for exists and is an ordinary file
  // (a link to one counts).
  bool FoundIsOrdinaryFile() const;
  // That entry's name as the directory has it; empty when there is none.
  const std::string& FoundName() const { return found_; }

 private:
  // A name in the heap: its first eight bytes as a number that sorts as they
  // do (NULs after a shorter name), and where it stands in names_.
#pragma pack(push, 4)
  struct Name {
    uint64_t Start;
    uint32_t Offset;
  };
#pragma pack(pop)

  // The heap's order: `a` comes after `b` in byte order.
  bool SortsAfter(const Name& a, const Name& b) const;
  const char* NameAt(uint32_t offset) const;

  // Names are packed into chunks of this size, none across two: room for
  // them grows by a chunk, not by doubling.
  static constexpr size_t kChunk = 64 * 1024;

  // stat(2) of an entry, by its name relative to the open directory; false
  // (errno set) when it fails.
  bool StatEntry(std::string_view name, struct stat& info) const;

  // The directory stays open while the pass lasts, so that a length costs no
  // walk of the directory's path; -1 when it could not be opened.
  Door& door_;
  int fd_ = -1;
  std::string dosDirectory_;
  std::string hostDirectory_;
  mutable std::string name_;
  // The matching names, each ended by a NUL (a chunk's unused rest begins with
  // one), and a heap of them whose top is the first in byte order.
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunkUsed_ = 0;
  std::vector<Name> heap_;
  // Once the rest is sorted, heap_ holds it from the last name to the next.
  bool sorted_ = false;
  size_t taken_ = 0;
  static constexpr size_t kHeapTakesAtLeast = 64;
  static constexpr size_t kHeapShare = 16;
  std::string found_;
};

}  // namespace orvatrix
