// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DosPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Door.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoreCase(a, b);
}

bool Exists(Door& door, const std::string& hostPath) {
  struct stat info;
  return door.StatPath(hostPath, info, false) == 0;
}

std::string KeyOf(const std::string& directory) { return directory.empty() ? "." : directory; }

// The entry of `directory` that equals `component` without regard to case, the
// first in byte order; empty when there is none. With `keep`, the directory's
// names are kept in the door's names.
std::string FindIgnoringCase(Door& door, const std::string& directory, std::string_view component,
                             bool keep = false) {
  const std::string key = KeyOf(directory);
  const int fd = door.Open(key, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return "";
  DirectoryNames::Directory read;
  std::string best;
  DirectoryBatch batch;
  ssize_t got;
  while ((got = door.ReadDirectory(fd, batch)) > 0) {
    for (const DirectoryBatch::Entry& entry : batch.Entries) {
      const std::string_view name(entry.Name);
      if (name == "." || name == ".." || !FitsDosView(name)) continue;
      if (EqualIgnoreCase(name, component) && (best.empty() || name < best)) best = name;
      if (!keep) continue;
      if (read.size() >= DirectoryNames::kMostNamesKept) {
        keep = false;
        read.clear();
        continue;
      }
      auto [slot, added] = read.try_emplace(ToUpperAscii(name), DirectoryNames::CaseGroup{std::string(name)});
      if (added) continue;
      slot->second.Cases += 1;
      if (name < slot->second.First) slot->second.First = name;
    }
  }
  door.Close(fd);
  // Names that a failed read left out are no picture of the directory to keep.
  if (keep && got == 0) door.Names().Keep(key, std::move(read));
  return best;
}

// The DOS name with host separators: what exists when every component exists in
// the case given.
std::string DirectPath(std::string_view dosName) {
  std::string direct(dosName);
  for (char& c : direct) {
    if (c == '\\') c = '/';
  }
  return direct;
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// HostPath for a name known not to exist as given. When its directory exists as
// given, only the last component is looked for.
std::string ResolveMissing(Door& door, std::string_view dosName, const std::string& direct);

}  // namespace

std::string HostPath(Door& door, std::string_view dosName) {
  const std::string direct = DirectPath(dosName);
  if (direct.empty() || Exists(door, direct)) return direct;
  return ResolveMissing(door, dosName, direct);
}

namespace {

std::string ResolveMissing(Door& door, std::string_view dosName, const std::string& direct) {
  // Mostly only the last component is missing: its directory exists as given.
  const size_t lastSeparator = direct.find_last_of('/');
  const std::string_view last =
      lastSeparator == std::string::npos ? std::string_view(direct) : std::string_view(direct).substr(lastSeparator + 1);
  if (!last.empty() && last != "." && last != "..") {
    const std::string parent = lastSeparator == std::string::npos ? "" : direct.substr(0, lastSeparator + 1);
    if (const std::string* match = door.Names().Match(KeyOf(parent), last)) {
      return parent + (match->empty() ? std::string(last) : *match);
    }
    struct stat info;
    if (door.StatPath(KeyOf(parent), info, true) == 0 && S_ISDIR(info.st_mode)) {
      const std::string match = FindIgnoringCase(door, parent, last, true);
      return parent + (match.empty() ? std::string(last) : match);
    }
  }

  std::string resolved = IsSeparator(dosName.front()) ? "/" : "";
  bool parentExists = true;
  size_t start = 0;
  while (start < dosName.size()) {
    size_t end = start;
    while (end < dosName.size() && !IsSeparator(dosName[end])) ++end;
    const std::string_view component = dosName.substr(start, end - start);
    const bool last = end >= dosName.size();
    start = end + 1;
    if (component.empty()) continue;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string candidate = resolved + std::string(component);
    if (parentExists && component != "." && component != ".." && !Exists(door, candidate)) {
      const std::string match = FindIgnoringCase(door, resolved, component);
      if (match.empty()) {
        parentExists = false;
      } else {
        candidate = resolved + match;
      }
    }
    resolved = std::move(candidate);
    if (last) break;
  }
  if (IsSeparator(dosName.back()) && (resolved.empty() || resolved.back() != '/')) resolved += '/';
  return resolved;
}

}  // namespace

int OpenDosName(Door& door, std::string_view dosName, int flags, std::string& hostPath) {
  hostPath = DirectPath(dosName);
  if (hostPath.empty()) throw RunError(kBadFileName, 0, std::string(dosName), "empty file name");
  auto openHost = [&](int withFlags) {
    int fd;
    do {
      fd = door.Open(hostPath, withFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  int fd = openHost(flags & ~O_CREAT);
  if (fd >= 0) return fd;
  if (!IsMissing(errno)) ThrowForErrno(door, errno, dosName, hostPath);
  hostPath = ResolveMissing(door, dosName, hostPath);
  fd = openHost(flags);
  if (fd < 0) ThrowForErrno(door, errno, dosName, hostPath);
  if (flags & O_CREAT) {
    door.Names().NoteCreated(hostPath);
    door.Unsynced().NoteName(hostPath);
  }
  return fd;
}

int OpenDosOrdinaryFile(Door& door, std::string_view dosName, std::string& hostPath, uint64_t& length) {
  if (!FitsDosView(DirectPath(dosName))) throw RunError(kFileNotFound, 0, std::string(dosName), std::string(dosName));
  const int fd = OpenDosName(door, dosName, O_RDONLY | O_NONBLOCK, hostPath);
  struct stat info;
  if (door.StatOpen(fd, info) != 0) {
    const int error = errno;
    door.Close(fd);
    ThrowForErrno(door, error, dosName, hostPath);
  }
  if (!S_ISREG(info.st_mode)) {
    door.Close(fd);
    throw RunError(kFileNotFound, 0, std::string(dosName), hostPath);
  }
  length = static_cast<uint64_t>(info.st_size);
  // O_NONBLOCK, which kept a FIFO from being waited on, changes nothing for the
  // reads of an ordinary file, so it stays.
  return fd;
}

bool StatDosName(Door& door, std::string_view dosName, struct stat& info, std::string* hostPath) {
  std::string path = DirectPath(dosName);
  if (path.empty() || !FitsDosView(path)) return false;
  bool found = door.StatPath(path, info, true) == 0;
  if (!found && IsMissing(errno)) {
    std::string resolved = ResolveMissing(door, dosName, path);
    if (resolved != path) {
      path = std::move(resolved);
      found = door.StatPath(path, info, true) == 0;
    }
  }
  if (hostPath != nullptr) *hostPath = std::move(path);
  return found;
}

bool FitsDosView(std::string_view name) {
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 32 || byte == 127) return false;
  }
  return true;
}

bool HasParentComponent(std::string_view dosName) {
  size_t start = 0;
  while (start <= dosName.size()) {
    size_t end = start;
    while (end < dosName.size() && !IsSeparator(dosName[end])) ++end;
    const std::string_view component = dosName.substr(start, end - start);
    if (component == "..") return true;
    start = end + 1;
  }
  return false;
}

void SplitDosPath(std::string_view dosName, std::string_view& directory, std::string_view& name) {
  const size_t last = dosName.find_last_of("\\/");
  if (last == std::string_view::npos) {
    directory = std::string_view();
    name = dosName;
  } else {
    directory = dosName.substr(0, last + 1);
    name = dosName.substr(last + 1);
  }
}

std::string DirectoryOfDosName(std::string_view dosName) {
  std::string_view directory, name;
  SplitDosPath(dosName, directory, name);
  return directory.empty() ? "." : std::string(directory);
}

}  // namespace orvatrix
