// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/RejectList.h"

#include <string_view>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr std::string_view kExcludedEndings[] = {".COM", ".ZIP", ".LZH", ".EXE", ".ARC"};

}  // namespace

std::optional<std::string> MatchedRejectEntry(const RunContext& context, const std::string& fileName) {
  const std::string name = ToUpperAscii(fileName);
  const std::string listName = context.Setup.ServerDir + kRejectListFile;
  if (IsOrdinaryFile(context.TheDoor, listName)) {
    LineReader list(context.TheDoor, listName);
    std::string line;
    while (!list.AtEnd()) {
      list.ReadLine(line);
      const std::string entry = ToUpperAscii(TrimBlanks(line));
      if (!entry.empty() && name.ends_with(entry)) return entry;
    }
    return std::nullopt;
  }
  for (const std::string_view ending : kExcludedEndings) {
    if (name.ends_with(ending)) return std::string(ending);
  }
  return std::nullopt;
}

}  // namespace orvatrix
