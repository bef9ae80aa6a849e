// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryNames.h"

#include "text/AsciiText.h"

namespace orvatrix {

const std::string* DirectoryNames::Match(const std::string& directoryKey, std::string_view component) const {
  static const std::string kNone;
  const auto kept = directories_.find(directoryKey);
  if (kept == directories_.end()) return nullptr;
  const auto found = kept->second.find(ToUpperAscii(component));
  return found == kept->second.end() ? &kNone : &found->second.First;
}

void DirectoryNames::Keep(const std::string& directoryKey, Directory names) {
  directories_[directoryKey] = std::move(names);
}

std::string DirectoryKeyOf(const std::string& hostPath, std::string& name) {
  const size_t slash = hostPath.find_last_of('/');
  name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
}

void DirectoryNames::NoteCreated(const std::string& hostPath) {
  std::string name;
  const auto kept = directories_.find(DirectoryKeyOf(hostPath, name));
  if (kept == directories_.end() || name.empty()) return;
  Directory& names = kept->second;
  if (names.size() >= kMostNamesKept) {
    directories_.erase(kept);
    return;
  }
  // A name that already has a case here was resolved to its first one, which
  // was then opened, not created.
  names.try_emplace(ToUpperAscii(name), CaseGroup{name});
}

void DirectoryNames::NoteRemoved(const std::string& hostPath) {
  std::string name;
  const auto kept = directories_.find(DirectoryKeyOf(hostPath, name));
  if (kept == directories_.end()) return;
  Directory& names = kept->second;
  const auto found = names.find(ToUpperAscii(name));
  if (found == names.end()) return;
  if (found->second.First != name) {
    found->second.Cases -= 1;
  } else if (found->second.Cases == 1) {
    names.erase(found);
  } else {
    // Which of the other cases comes first is not kept: read the directory again.
    directories_.erase(kept);
  }
}

}  // namespace orvatrix
