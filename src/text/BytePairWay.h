// FindBytePair (BytePairSearch.h) at the width of the build: see VectorWays.h.
#pragma once

#include "text/ByteVectors.h"

namespace orvatrix {
namespace {

// `last` is the last place that can begin a pair: end - distance - 1.
const char* FindBytePairWay(const char* begin, const char* last, char first, size_t distance, char second,
                            char stop) {
  return EachStep(begin, last + 1, [&]<typename V>(const char* at) {
    const V here = Load<V>(at);
    const V there = Load<V>(at + distance);
    return FirstSet(at, ((here == Splat<V>(first)) & (there == Splat<V>(second))) | (there == Splat<V>(stop)));
  });
}

}  // namespace
}  // namespace orvatrix
