// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/BbsLineGuard.h"

#include <algorithm>

#include "text/AsciiText.h"

namespace orvatrix {

bool BeginsWithBbsCommand(std::string_view piece) {
  return StartsWithIgnoreCase(piece, "/EX") || StartsWithIgnoreCase(piece, "/AB");
}

void AppendGuardedText(std::string& out, std::string_view line) {
  // Pieces are counted on the line as written, so a blank moves the pieces after it.
  size_t written = 0;
  while (!line.empty()) {
    if (written % kBbsLinePiece == 0 && BeginsWithBbsCommand(line)) {
      out += ' ';
      ++written;
    }
    const size_t take = std::min(line.size(), kBbsLinePiece - written % kBbsLinePiece);
    out.append(line.substr(0, take));
    written += take;
    line.remove_prefix(take);
  }
}

size_t WrittenBodyLength(std::string_view line) {
  if (!NeedsBodyLineGuard(line)) return line.size();
  std::string written;
  AppendGuardedText(written, line);
  return written.size();
}

}  // namespace orvatrix
