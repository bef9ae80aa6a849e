// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/database/NumberMatch.h"

namespace orvatrix {

NumberMatch StartNumberMatch(std::string_view number) {
  NumberMatch match;
  match.Needle = std::string(number) + ' ';
  return match;
}

bool MatchesWholeLine(const NumberMatch& match, std::string_view line) {
  const std::string_view number = std::string_view(match.Needle).substr(0, match.Needle.size() - 1);
  return line.find(match.Needle) != std::string_view::npos || line.ends_with(number);
}

void RestartNumberMatch(NumberMatch& match) {
  match.Tail.clear();
  match.Found = false;
}

void FeedNumberMatch(NumberMatch& match, std::string_view piece) {
  if (match.Found || piece.empty()) return;
  const size_t overlap = match.Needle.size() - 1;
  if (!match.Tail.empty()) {
    // A match that starts in the tail ends within the piece's first bytes.
    std::string seam = match.Tail;
    seam.append(piece.substr(0, overlap));
    if (seam.find(match.Needle) != std::string::npos) {
      match.Found = true;
      return;
    }
    if (piece.size() < overlap) {
      match.Tail = seam.substr(seam.size() > overlap ? seam.size() - overlap : 0);
      return;
    }
  }
  if (piece.find(match.Needle) != std::string_view::npos) {
    match.Found = true;
    return;
  }
  match.Tail.assign(piece.substr(piece.size() > overlap ? piece.size() - overlap : 0));
}

void EndNumberMatch(NumberMatch& match) { FeedNumberMatch(match, " "); }

}  // namespace orvatrix
