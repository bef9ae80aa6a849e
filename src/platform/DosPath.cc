#include "platform/DosPath.h"

#include <dirent.h>
#include <sys/stat.h>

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

// The entry of `directory` that equals `component` without regard to case, the
// first in byte order; empty when there is none.
std::string FindIgnoringCase(const std::string& directory, std::string_view component) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (EqualIgnoreCase(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::string HostPath(std::string_view dosName) {
  std::string direct(dosName);
  for (char& c : direct) {
    if (c == '\\') c = '/';
  }
  if (direct.empty() || Exists(direct)) return direct;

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
