// SPDX-License-Identifier: GPL-3.0-or-later
// The first place in a buffer that holds either of two bytes: a search for one
// byte (as memchr) that also stops at a second, so that one pass over a text
// finds what it looks for and the byte that ends the text. It looks at one
// vector first, then 64 bytes a step, with the widest vector instructions the
// processor has (VectorWays.h).
#pragma once

#include <cstddef>

#include "text/VectorInstructions.h"

namespace orvatrix {

// A search for either of two bytes with the way for them chosen once, when it
// is made: for loops that search again and again.
class EitherByteFinder {
 public:
  EitherByteFinder(char one, char other);

  // The first `at` in [begin, end) with *at == one or *at == other, or nullptr.
  const char* operator()(const char* begin, const char* end) const { return way_(begin, end, first_, second_); }

 private:
  const char* (*way_)(const char*, const char*, char, char);
  // What the way takes for the two bytes (see the source).
  char first_;
  char second_;
};

// The same, once.
inline const char* FindEitherByte(const char* begin, const char* end, char one, char other) {
  return EitherByteFinder(one, other)(begin, end);
}

// The same with the way built for those instructions; false (and `found`
// untouched) when there is none or the processor lacks them.
bool FindEitherByteWith(VectorInstructions instructions, const char* begin, const char* end, char one, char other,
                        const char*& found);

}  // namespace orvatrix
