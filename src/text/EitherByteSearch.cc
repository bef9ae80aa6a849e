// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/EitherByteSearch.h"

#include "text/VectorWays.h"

namespace orvatrix {

namespace {

// The way for two bytes and what it takes for them: of two bytes one bit
// apart, that bit and the two ORed together (VectorWays.cc).
struct EitherWay {
  const char* (*Find)(const char*, const char*, char, char);
  char First;
  char Second;
};

EitherWay EitherWayFor(const VectorWays& ways, char one, char other) {
  const auto bit = static_cast<unsigned char>(one ^ other);
  if (bit != 0 && (bit & (bit - 1)) == 0) {
    return {ways.FindEitherByte[1], static_cast<char>(bit), static_cast<char>(one | other)};
  }
  return {ways.FindEitherByte[0], one, other};
}

}  // namespace

EitherByteFinder::EitherByteFinder(char one, char other) {
  const EitherWay way = EitherWayFor(BestWays(), one, other);
  way_ = way.Find;
  first_ = way.First;
  second_ = way.Second;
}

bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found) {
  return WithWays(instructions, [&](const VectorWays& ways) {
    const EitherWay way = EitherWayFor(ways, one, other);
    found = way.Find(begin, end, way.First, way.Second);
  });
}

}  // namespace orvatrix
