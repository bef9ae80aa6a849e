// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DosWildcard.h"

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

bool MatchesPart(std::string_view name, std::string_view pattern) {
  size_t n = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (n < name.size()) ++n;
      continue;
    }
    if (n >= name.size() || UpperAscii(name[n]) != UpperAscii(p)) return false;
    ++n;
  }
  return n == name.size();
}

void SplitAtLastDot(std::string_view text, std::string_view& base, std::string_view& extension) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    base = text;
    extension = std::string_view();
  } else {
    base = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

}  // namespace

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  std::string_view nameBase, nameExtension, patternBase, patternExtension;
  SplitAtLastDot(name, nameBase, nameExtension);
  SplitAtLastDot(pattern, patternBase, patternExtension);
  return MatchesPart(nameBase, patternBase) && MatchesPart(nameExtension, patternExtension);
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace orvatrix
