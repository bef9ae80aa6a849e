// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/BytePairSearch.h"

#include "text/VectorWays.h"

namespace orvatrix {

namespace {

const char* FindWith(const VectorWays& ways, const char* begin, const char* end, char first, size_t distance,
                     char second, char stop) {
  if (static_cast<size_t>(end - begin) <= distance) return nullptr;
  return ways.FindBytePair(begin, end - distance - 1, first, distance, second, stop);
}

}  // namespace

const char* FindBytePair(const char* begin, const char* end, char first, size_t distance, char second, char stop) {
  return FindWith(BestWays(), begin, end, first, distance, second, stop);
}

bool FindBytePairWith(VectorInstructions instructions, const char* begin, const char* end, char first,
                      size_t distance, char second, char stop, const char*& found) {
  return WithWays(instructions, [&](const VectorWays& ways) {
    found = FindWith(ways, begin, end, first, distance, second, stop);
  });
}

}  // namespace orvatrix
