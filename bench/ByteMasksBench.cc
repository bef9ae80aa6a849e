// SPDX-License-Identifier: GPL-3.0-or-later
// The masks of line feeds, carriage returns, slashes and uncarried bytes that
// a GET reads instead of the bytes: 1 MB of CR LF lines of 1 to 80 characters
// (held in the cache, as the sender's block is), classified a window at a time
// in each vector way the build and the processor have.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchFiles.h"
#include "text/ByteMasks.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kTextBytes = 1u << 20;

void BM_ClassifyWindows(benchmark::State& state) {
  VectorInstructions way;
  if (!WayOfRun(state, way)) return;
  static const std::string text = FixedLines(kTextBytes, 70);
  std::vector<WindowMasks> masks(kTextBytes / kMaskWindow);
  for (auto _ : state) {
    ClassifyWindowsWith(way, text.data(), masks.size(), masks.data());
    benchmark::DoNotOptimize(masks.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

}  // namespace

BENCHMARK(BM_ClassifyWindows)->Apply(EachVectorWay)->Unit(benchmark::kMicrosecond);

}  // namespace orvatrix::bench
