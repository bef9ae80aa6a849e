// SPDX-License-Identifier: GPL-3.0-or-later
// The search for a colon or a Ctrl-Z that the subject database's marker search
// makes over its blocks: a 256 KB block (held in the cache, as the reader's
// block is) of 1 KB entries, a colon in each marker line, searched from colon
// to colon in each vector way the build and the processor have and
// the one chosen at run time, against memchr for the colons alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BenchFiles.h"
#include "text/EitherByteSearch.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kBlockBytes = 256u << 10;

const std::string& Block() {
  static const std::string block = [] {
    std::string text;
    for (int entry = 0; text.size() < kBlockBytes; ++entry) {
      text += "Subject: " + std::to_string(entry) + " Radios and antennas\r\n";
      for (int line = 0; line < 14; ++line) text += std::string(68, 'a' + static_cast<char>(line)) + "\r\n";
    }
    text.resize(kBlockBytes);
    return text;
  }();
  return block;
}

template <typename Find>
size_t ColonsFound(Find&& find) {
  const char* const end = Block().data() + kBlockBytes;
  size_t found = 0;
  for (const char* at = Block().data(); (at = find(at, end)) != nullptr; ++at) ++found;
  return found;
}

void BM_ColonOrCtrlZ(benchmark::State& state) {
  VectorInstructions way;
  if (!WayOfRun(state, way)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ColonsFound([way](const char* from, const char* end) {
      const char* found = nullptr;
      FindEitherByteWith(way, from, end, ':', '\x1a', found);
      return found;
    }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

void BM_ColonOrCtrlZChosenWay(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ColonsFound([](const char* from, const char* end) { return FindEitherByte(from, end, ':', '\x1a'); }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

void BM_MemchrColonBaseline(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ColonsFound([](const char* from, const char* end) {
      return static_cast<const char*>(std::memchr(from, ':', static_cast<size_t>(end - from)));
    }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

}  // namespace

BENCHMARK(BM_ColonOrCtrlZ)->Apply(EachVectorWay);
BENCHMARK(BM_ColonOrCtrlZChosenWay);
BENCHMARK(BM_MemchrColonBaseline);

}  // namespace orvatrix::bench
