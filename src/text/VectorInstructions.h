// The vector instructions a search may use, found out once at run time, and the
// choice among the ways a job is built for them: the widest the processor has,
// or (for tests that hold each way against the plain one) a given one.
#pragma once

#include <cstddef>
#include <utility>

namespace orvatrix {

// Plain code runs everywhere; SSE2 on every x86-64; the others where the
// processor says so. Every way but the plain and SSE2 ones may count and find
// bits with POPCNT, TZCNT and LZCNT.
enum class VectorInstructions { Plain, Sse2, Sse2Popcnt, Avx2 };

bool ProcessorHas(VectorInstructions instructions);

// `ways` lists a job's ways, the widest first and a plain one last.
template <typename Way, size_t N>
Way WidestWay(const std::pair<VectorInstructions, Way> (&ways)[N]) {
  for (const auto& [instructions, way] : ways) {
    if (ProcessorHas(instructions)) return way;
  }
  return ways[N - 1].second;
}

// The way built for `wanted`, or null when there is none or the processor
// lacks its instructions.
template <typename Way, size_t N>
Way WayFor(const std::pair<VectorInstructions, Way> (&ways)[N], VectorInstructions wanted) {
  for (const auto& [instructions, way] : ways) {
    if (instructions == wanted) return ProcessorHas(instructions) ? way : nullptr;
  }
  return nullptr;
}

}  // namespace orvatrix
