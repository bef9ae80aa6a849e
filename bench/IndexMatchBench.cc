// SPDX-License-Identifier: GPL-3.0-or-later
// The INDEX search: the case-blind finder over a buffer of INDEX text (needles
// of several lengths that never occur, and a word that occurs on many lines;
// the search that stops at a Ctrl-Z in each vector way),
// and the whole file scan that hands out the matching lines. memchr over the
// same buffer is the floor a byte search reaches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "BenchFiles.h"
#include "text/CaseBlindFinder.h"
#include "services/directory/MatchingLines.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kBufferBytes = 16u << 20;
constexpr size_t kFileBytes = 64u << 20;

const std::string& IndexBuffer() {
  static const std::string text = IndexText(kBufferBytes);
  return text;
}

// The first `length` characters of a text that the INDEX text never holds.
std::string AbsentNeedle(size_t length) {
  const std::string absent = std::string(kAbsentWord) + " STRENGTH METER FOR THE SHACK";
  return absent.substr(0, length);
}

void BM_MemchrFloor(benchmark::State& state) {
  const std::string& text = IndexBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(text.data(), '#', text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FindCaseBlindAbsent(benchmark::State& state) {
  const std::string& text = IndexBuffer();
  const CaseBlindFinder finder = MakeCaseBlindFinder(AbsentNeedle(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindCaseBlind(finder, text.data(), text.data() + text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The search that also stops at a Ctrl-Z, as the INDEX search runs it, in each
// vector way the processor has (the first argument: VectorInstructions), with
// an absent needle of ten bytes, over the first bytes of the buffer (the
// second argument: a block of the INDEX search, or all 16 MB).
void BM_FindCaseBlindInTextWay(benchmark::State& state) {
  const std::string& buffer = IndexBuffer();
  const std::string_view text(buffer.data(), std::min(buffer.size(), static_cast<size_t>(state.range(1))));
  const CaseBlindFinder finder = MakeCaseBlindFinder(AbsentNeedle(10));
  VectorInstructions way;
  if (!WayOfRun(state, way)) return;
  const char* found = nullptr;
  for (auto _ : state) {
    FindCaseBlindWith(way, true, finder, text.data(), text.data() + text.size(), found);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Every hit found, one after the other, as the line scan asks for them.
void BM_FindCaseBlindFrequent(benchmark::State& state) {
  const std::string& text = IndexBuffer();
  const CaseBlindFinder finder = MakeCaseBlindFinder("ANTENNA");
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    const char* end = text.data() + text.size();
    for (const char* at = FindCaseBlind(finder, text.data(), end); at != end; at = FindCaseBlind(finder, at + 1, end)) {
      ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["hits"] = static_cast<double>(hits);
}

void ScanFile(benchmark::State& state, const std::string& needle) {
  const std::string path = ScratchFile("INDEX", IndexText(kFileBytes));
  const CaseBlindFinder finder = MakeCaseBlindFinder(needle);
  size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    ForEachMatchingLine(BenchDoor(), path, finder, [&](std::string_view line) {
      benchmark::DoNotOptimize(line.data());
      ++matches;
      return AfterMatch::GoOn;
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["matches"] = static_cast<double>(matches);
}

}  // namespace

BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCaseBlindAbsent)->Arg(1)->Arg(4)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCaseBlindInTextWay)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kLastWay, 1),
                   {kIndexBlockSize, kBufferBytes}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCaseBlindFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanFile, absent_word, std::string(kAbsentWord))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanFile, frequent_word, std::string("ANTENNA"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanFile, empty_text_every_line, std::string())->Unit(benchmark::kMillisecond);

}  // namespace orvatrix::bench
