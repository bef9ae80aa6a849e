// Finding a text inside a buffer with ASCII letters compared without regard to
// case, by a Boyer-Moore-Horspool skip over the raw bytes: the buffer is never
// copied or case-folded, only the needle is, once.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvatrix {

struct CaseBlindFinder {
  // The needle with its ASCII letters lower-cased.
  std::string Folded;
  // For each byte, how far the window may move when that byte is under its
  // last position; 0 for the needle's last byte (in either case), which calls
  // for a comparison instead.
  std::array<size_t, 256> Skip{};
  // How far the window moves after a comparison that failed.
  size_t LastShift = 1;
};

CaseBlindFinder MakeCaseBlindFinder(std::string_view needle);

// The first place in [begin, end) where the needle starts, or end when it does
// not occur. An empty needle is found at begin.
const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end);

}  // namespace orvatrix
