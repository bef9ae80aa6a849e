#include "platform/DosPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/FaultSeam.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoreCase(a, b);
}

bool Exists(const std::string& hostPath) {
  struct stat info;
  return ::lstat(hostPath.c_str(), &info) == 0;
}

// The names of directories read before, so that a name missing in the case given
// costs no more than the one try of the name as given. Every file this process
// creates, renames or deletes empties the cache, and so does each run at its
// start; a name that someone else gives a file of such a directory in another
// case while a run goes on is found by the next run (the name in the case given
// is always tried afresh). Large directories are not kept.
struct CachedName {
  std::string First;  // the first name in byte order that has this upper case
  size_t Cases = 1;   // how many names have it
};

struct CachedDirectory {
  std::unordered_map<std::string, CachedName> ByUpperName;
};

constexpr size_t kMaxCachedEntries = 4096;

std::unordered_map<std::string, CachedDirectory>& DirectoryCache() {
  static std::unordered_map<std::string, CachedDirectory> cache;
  return cache;
}

// The cached match for `component` in `directory` ("" when it has none), or
// nothing when the directory is not cached.
const std::string* CachedMatch(const std::string& directory, std::string_view component) {
  static const std::string kNone;
  auto& cache = DirectoryCache();
  const auto cached = cache.find(directory.empty() ? "." : directory);
  if (cached == cache.end()) return nullptr;
  const auto found = cached->second.ByUpperName.find(ToUpperAscii(component));
  return found == cached->second.ByUpperName.end() ? &kNone : &found->second.First;
}

// The entry of `directory` that equals `component` without regard to case, the
// first in byte order; empty when there is none. With `keep`, the directory's
// names are cached.
std::string FindIgnoringCase(const std::string& directory, std::string_view component, bool keep = false) {
  const std::string key = directory.empty() ? "." : directory;
  auto& cache = DirectoryCache();
  DIR* dir = ::opendir(key.c_str());
  if (dir == nullptr) return "";
  CachedDirectory read;
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!FitsDosView(name)) continue;
    if (EqualIgnoreCase(name, component) && (best.empty() || name < best)) best = name;
    if (!keep) continue;
    if (read.ByUpperName.size() >= kMaxCachedEntries) {
      keep = false;
      read.ByUpperName.clear();
      continue;
    }
    auto [slot, added] = read.ByUpperName.try_emplace(ToUpperAscii(name), CachedName{std::string(name)});
    if (added) continue;
    slot->second.Cases += 1;
    if (name < slot->second.First) slot->second.First = name;
  }
  ::closedir(dir);
  if (keep) cache[key] = std::move(read);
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
std::string ResolveMissing(std::string_view dosName, const std::string& direct);

}  // namespace

std::string HostPath(std::string_view dosName) {
  const std::string direct = DirectPath(dosName);
  if (direct.empty() || Exists(direct)) return direct;
  return ResolveMissing(dosName, direct);
}

namespace {

std::string ResolveMissing(std::string_view dosName, const std::string& direct) {
  // Mostly only the last component is missing: its directory exists as given.
  const size_t lastSeparator = direct.find_last_of('/');
  const std::string_view last =
      lastSeparator == std::string::npos ? std::string_view(direct) : std::string_view(direct).substr(lastSeparator + 1);
  if (!last.empty() && last != "." && last != "..") {
    const std::string parent = lastSeparator == std::string::npos ? "" : direct.substr(0, lastSeparator + 1);
    if (const std::string* match = CachedMatch(parent, last)) {
      return parent + (match->empty() ? std::string(last) : *match);
    }
    struct stat info;
    if (::stat(parent.empty() ? "." : parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      const std::string match = FindIgnoringCase(parent, last, true);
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
    if (parentExists && component != "." && component != ".." && !Exists(candidate)) {
      const std::string match = FindIgnoringCase(resolved, component);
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

void ForgetDirectoryNames() { DirectoryCache().clear(); }

namespace {

// The cache key of a host path's directory (as ResolveMissing makes it) and
// its last component.
std::string DirectoryKey(const std::string& hostPath, std::string& name) {
  const size_t slash = hostPath.find_last_of('/');
  name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
}

}  // namespace

void NoteNameCreated(const std::string& hostPath) {
  std::string name;
  const auto cached = DirectoryCache().find(DirectoryKey(hostPath, name));
  if (cached == DirectoryCache().end() || name.empty()) return;
  auto& names = cached->second.ByUpperName;
  if (names.size() >= kMaxCachedEntries) {
    DirectoryCache().erase(cached);
    return;
  }
  // A name that already has a case here was resolved to its first one, which
  // was then opened, not created.
  names.try_emplace(ToUpperAscii(name), CachedName{name});
}

void NoteNameRemoved(const std::string& hostPath) {
  std::string name;
  const auto cached = DirectoryCache().find(DirectoryKey(hostPath, name));
  if (cached == DirectoryCache().end()) return;
  auto& names = cached->second.ByUpperName;
  const auto found = names.find(ToUpperAscii(name));
  if (found == names.end()) return;
  if (found->second.First != name) {
    found->second.Cases -= 1;
  } else if (found->second.Cases == 1) {
    names.erase(found);
  } else {
    // Which of the other cases comes first is not kept: read the directory again.
    DirectoryCache().erase(cached);
  }
}

int OpenDosName(std::string_view dosName, int flags, std::string& hostPath) {
  hostPath = DirectPath(dosName);
  if (hostPath.empty()) throw RunError(kBadFileName, "empty file name");
  auto openHost = [&](int withFlags) {
    int fd;
    do {
      fd = FailsHere(DoorCall::Open) ? -1 : ::open(hostPath.c_str(), withFlags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  int fd = openHost(flags & ~O_CREAT);
  if (fd >= 0) return fd;
  if (!IsMissing(errno)) ThrowForErrno(errno, hostPath);
  hostPath = ResolveMissing(dosName, hostPath);
  fd = openHost(flags);
  if (fd < 0) ThrowForErrno(errno, hostPath);
  if (flags & O_CREAT) NoteNameCreated(hostPath);
  return fd;
}

int OpenDosOrdinaryFile(std::string_view dosName, std::string& hostPath, uint64_t& length) {
  if (!FitsDosView(DirectPath(dosName))) throw RunError(kFileNotFound, std::string(dosName));
  const int fd = OpenDosName(dosName, O_RDONLY | O_NONBLOCK, hostPath);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw RunError(kFileNotFound, hostPath);
  }
  length = static_cast<uint64_t>(info.st_size);
  // O_NONBLOCK, which kept a FIFO from being waited on, changes nothing for the
  // reads of an ordinary file, so it stays.
  return fd;
}

bool StatDosName(std::string_view dosName, struct stat& info, std::string* hostPath) {
  std::string path = DirectPath(dosName);
  if (path.empty() || !FitsDosView(path)) return false;
  bool found = ::stat(path.c_str(), &info) == 0;
  if (!found && IsMissing(errno)) {
    std::string resolved = ResolveMissing(dosName, path);
    if (resolved != path) {
      path = std::move(resolved);
      found = ::stat(path.c_str(), &info) == 0;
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

}  // namespace orvatrix
