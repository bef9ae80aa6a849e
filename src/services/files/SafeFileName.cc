// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SafeFileName.h"

namespace orvatrix {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsControlCharacter(char c) {
  const unsigned char code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

}  // namespace

std::string NameInsideDirectory(std::string_view requestedName) {
  std::string_view name = requestedName;
  for (;;) {
    if (!name.empty() && IsSeparator(name.front())) {
      name.remove_prefix(1);
    } else if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
      name.remove_prefix(2);
    } else {
      return std::string(name);
    }
  }
}

bool IsRequestableName(std::string_view nameInside) {
  bool componentStart = true;
  for (const char c : nameInside) {
    if (IsControlCharacter(c)) return false;
    if (componentStart && c == '.') return false;
    componentStart = IsSeparator(c);
  }
  return true;
}

std::string PathInsideDirectory(const std::string& directory, const std::string& nameInside) {
  if (directory.empty() || IsSeparator(directory.back())) return directory + nameInside;
  return directory + "\\" + nameInside;
}

}  // namespace orvatrix
