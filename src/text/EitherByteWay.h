// The search of EitherByteFinder (EitherByteSearch.h) at the width of the
// build: see VectorWays.h.
#pragma once

#include "text/ByteVectors.h"

namespace orvatrix {
namespace {

// Of two bytes one bit apart (as ':' and Ctrl-Z, or LF and Ctrl-Z), a byte is
// either exactly when, ORed with that bit, it gives the two ORed together: one
// compare a byte instead of two. The way built `Folded` takes that bit and the
// two ORed together in place of the bytes.
template <bool Folded>
const char* FindEitherByteWay(const char* begin, const char* end, char first, char second) {
  auto either = [&]<typename V>(const char* at) {
    const V bytes = Load<V>(at);
    if constexpr (Folded) return FirstSet(at, (bytes | Splat<V>(first)) == Splat<V>(second));
    return FirstSet(at, (bytes == Splat<V>(first)) | (bytes == Splat<V>(second)));
  };
  // The first lane alone: the byte is often near.
  if (end - begin >= static_cast<ptrdiff_t>(kLaneBytes)) {
    if (const char* found = either.template operator()<Lane>(begin)) return found;
    begin += kLaneBytes;
  }
  return EachStep(begin, end, either);
}

}  // namespace
}  // namespace orvatrix
