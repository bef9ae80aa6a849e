#include "services/database/NumberMatch.h"

namespace orvatrix {

NumberMatch StartNumberMatch(std::string_view number) {
  NumberMatch match;
  match.Needle = std::string(number) + ' ';
  return match;
}

void RestartNumberMatch(NumberMatch& match) {
  match.Tail.clear();
  match.Found = false;
}

void FeedNumberMatch(NumberMatch& match, std::string_view piece) {
  if (match.Found || piece.empty()) return;
  const size_t overlap = match.Needle.size() - 1;
  // A match that starts in the tail ends within the piece's first bytes.
  std::string seam = match.Tail;
  seam.append(piece.substr(0, overlap));
  if (seam.find(match.Needle) != std::string::npos || piece.find(match.Needle) != std::string_view::npos) {
    match.Found = true;
    return;
  }
  if (piece.size() >= overlap) {
    match.Tail.assign(piece.substr(piece.size() - overlap));
  } else {
    match.Tail = seam.substr(seam.size() > overlap ? seam.size() - overlap : 0);
  }
}

void EndNumberMatch(NumberMatch& match) { FeedNumberMatch(match, " "); }

}  // namespace orvatrix
