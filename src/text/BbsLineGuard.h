// SPDX-License-Identifier: GPL-3.0-or-later
// The BBS line guard. The BBS reads each line in pieces of 79 bytes and takes a
// piece that begins with "/EX" or "/AB", in any case, for a command: the message
// would end there, or be dropped, and the rest of the line would become a message
// of its own. Every line the system writes into a reply or a log (but the "/EX"
// that ends a message) therefore gets one blank in front of each piece that would
// begin so; the blank counts as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvatrix {

inline constexpr size_t kBbsLinePiece = 79;

// Whether the text begins with a BBS command.
bool BeginsWithBbsCommand(std::string_view piece);

// Whether the line as it stands has a piece that the BBS would take for a
// command. Tested for every line written, so the common answer is quick.
inline bool NeedsBodyLineGuard(std::string_view line) {
  for (size_t piece = 0; piece < line.size(); piece += kBbsLinePiece) {
    if (line[piece] == '/' && BeginsWithBbsCommand(line.substr(piece))) return true;
  }
  return false;
}

// The length of a line as written, its guarding blanks included.
size_t WrittenBodyLength(std::string_view line);

// Appends the line as written, guarded, without its line end.
void AppendGuardedText(std::string& out, std::string_view line);

}  // namespace orvatrix
