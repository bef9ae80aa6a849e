// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryPass.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/DosWildcard.h"
#include "platform/Door.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"

namespace orvatrix {

DirectoryPass::DirectoryPass(Door& door, std::string_view fileSpec, std::string_view alsoFind) : door_(door) {
  std::string_view directory, pattern;
  SplitDosPath(fileSpec, directory, pattern);
  dosDirectory_ = directory;
  hostDirectory_ = directory.empty() ? "." : HostPath(door, directory);
  fd_ = door.Open(hostDirectory_, O_RDONLY | O_DIRECTORY);
  if (fd_ < 0) return;
  if (hostDirectory_.back() != '/') hostDirectory_ += '/';
  size_t count = 0;
  auto take = [&](const char* entryName, unsigned char type) {
    const std::string_view name(entryName);
    // The first in byte order wins, as for HostPath: the name in the case given,
    // when it exists, sorts before its other cases.
    if (name.size() == alsoFind.size() && FitsDosView(name) && StartsWithIgnoreCase(name, alsoFind) &&
        (found_.empty() || name < found_)) {
      found_ = name;
    }
    if (name.empty() || name[0] == '.' || !FitsDosView(name) || !MatchesDosPattern(name, pattern)) return;
    bool ordinary = type == DT_REG;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat info;
      ordinary = door.StatInDirectory(fd_, entryName, info) == 0 && S_ISREG(info.st_mode);
    }
    if (!ordinary) return;
    if (chunks_.empty() || kChunk - chunkUsed_ < name.size() + 1) {
      if (!chunks_.empty() && chunkUsed_ < kChunk) chunks_.back()[chunkUsed_] = '\0';
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
      chunkUsed_ = 0;
    }
    std::memcpy(chunks_.back().get() + chunkUsed_, name.data(), name.size() + 1);
    chunkUsed_ += name.size() + 1;
    ++count;
  };
  // A failure to read on ends the names, as it ends readdir's.
  DirectoryBatch batch;
  while (door.ReadDirectory(fd_, batch) > 0) {
    for (const DirectoryBatch::Entry& entry : batch.Entries) take(entry.Name, entry.Type);
  }
  // Made at its full size once the names are counted, so that it never holds
  // room for twice as many.
  heap_.reserve(count);
  for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
    const size_t used = chunk + 1 == chunks_.size() ? chunkUsed_ : kChunk;
    for (size_t at = 0; at < used && chunks_[chunk][at] != '\0';) {
      const char* name = chunks_[chunk].get() + at;
      // No byte after the name's end is read: a name may end a chunk.
      uint64_t start = 0;
      bool ended = false;
      for (size_t k = 0; k < 8; ++k) {
        ended = ended || name[k] == '\0';
        start = start << 8 | (ended ? 0u : static_cast<unsigned char>(name[k]));
      }
      heap_.push_back({start, static_cast<uint32_t>(chunk * kChunk + at)});
      at += std::strlen(name) + 1;
    }
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](const Name& a, const Name& b) { return SortsAfter(a, b); });
}

DirectoryPass::~DirectoryPass() {
  if (fd_ >= 0) door_.Close(fd_);
}

bool DirectoryPass::StatEntry(std::string_view name, struct stat& info) const {
  if (fd_ < 0) {
    errno = ENOENT;
    return false;
  }
  name_.assign(name);
  return door_.StatInDirectory(fd_, name_.c_str(), info) == 0;
}

// strcmp compares as unsigned bytes, and the ending NUL puts a name before the
// longer ones it begins: byte order, without measuring the names.
bool DirectoryPass::SortsAfter(const Name& a, const Name& b) const {
  if (a.Start != b.Start) return a.Start > b.Start;
  return std::strcmp(NameAt(a.Offset), NameAt(b.Offset)) > 0;
}

const char* DirectoryPass::NameAt(uint32_t offset) const { return chunks_[offset / kChunk].get() + offset % kChunk; }

bool DirectoryPass::Next(std::string_view& name) {
  const auto after = [this](const Name& a, const Name& b) { return SortsAfter(a, b); };
  if (!sorted_ && !heap_.empty() && ++taken_ > kHeapTakesAtLeast && taken_ * kHeapShare > heap_.size()) {
    // The rest sorted once, last first, costs less than a heap step for each of
    // so many names: each step walks the whole depth of a heap that has long
    // left the cache.
    std::sort(heap_.begin(), heap_.end(), after);
    sorted_ = true;
  }
  if (heap_.empty()) return false;
  if (!sorted_) std::pop_heap(heap_.begin(), heap_.end(), after);
  name = NameAt(heap_.back().Offset);
  heap_.pop_back();
  return true;
}

uint64_t DirectoryPass::LengthOf(std::string_view name) const {
  struct stat info;
  if (!StatEntry(name, info)) ThrowForErrno(door_, errno, dosDirectory_ + std::string(name), hostDirectory_ + std::string(name));
  return static_cast<uint64_t>(info.st_size);
}

bool DirectoryPass::FoundIsOrdinaryFile() const {
  struct stat info;
  return !found_.empty() && StatEntry(found_, info) && S_ISREG(info.st_mode);
}

}  // namespace orvatrix
