// SPDX-License-Identifier: GPL-3.0-or-later
// The look at stretches of plain lines that most of a GET goes through: 1 MB of
// CR LF lines of 1 to 80 characters (held in the cache, as the sender's block
// is), taken in stretches of one part's room, in each vector way the build
// and the processor have, against memchr for the line feeds of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BenchFiles.h"
#include "text/PlainLineStretch.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kBlockBytes = 1u << 20;
constexpr size_t kRoom = 5000;

const std::string& Block() {
  static const std::string block = [] {
    std::string text = "\n";
    uint32_t seed = 5;
    while (text.size() < kBlockBytes + 1) {
      seed = seed * 1103515245u + 12345u;
      text += std::string(1 + (seed >> 16) % 80, 'a' + static_cast<char>(seed % 26)) + "\r\n";
    }
    return text;
  }();
  return block;
}

template <typename Scan>
void ScanStretches(benchmark::State& state, Scan&& scan) {
  const char* text = Block().data() + 1;
  for (auto _ : state) {
    size_t at = 0;
    while (at + 64 <= kBlockBytes) {
      const PlainLineStretch stretch = scan(text + at, std::min(kRoom, kBlockBytes - at));
      benchmark::DoNotOptimize(stretch);
      at += stretch.LinesEnd == 0 ? 64 : stretch.LinesEnd;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

void BM_PlainLineStretches(benchmark::State& state) {
  VectorInstructions way;
  if (!WayOfRun(state, way)) return;
  ScanStretches(state, [way](const char* text, size_t length) {
    PlainLineStretch stretch;
    ScanPlainLinesWith(way, text, length, 8000, stretch);
    return stretch;
  });
}

// The way chosen at run time, as a GET calls it.
void BM_PlainLineStretchesChosenWay(benchmark::State& state) {
  ScanStretches(state, [](const char* text, size_t length) { return ScanPlainLines(text, length, 8000); });
}

void BM_MemchrLineFeedsBaseline(benchmark::State& state) {
  const char* text = Block().data() + 1;
  for (auto _ : state) {
    size_t lines = 0;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', text + kBlockBytes - p)));
         ++p) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

}  // namespace

BENCHMARK(BM_PlainLineStretches)->Apply(EachVectorWay);
BENCHMARK(BM_PlainLineStretchesChosenWay);
BENCHMARK(BM_MemchrLineFeedsBaseline);

}  // namespace orvatrix::bench
