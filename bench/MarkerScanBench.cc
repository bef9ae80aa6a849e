// SPDX-License-Identifier: GPL-3.0-or-later
// The subject database scan: moving from marker line to marker line through the
// fixed buffer (entries of 0, 3 and 20 body lines), the entry search for a
// number that only the last entry holds, and the number match of one marker
// line; and the search for a line feed with a colon eight bytes after it (or a
// Ctrl-Z there) that the scan makes among many stray colons, from marker to
// marker over 256 KB held in the cache, in each vector way the build and the
// processor have.
#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "services/database/DatFileReader.h"
#include "services/database/NumberMatch.h"
#include "text/BytePairSearch.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kFileBytes = 64u << 20;

std::string DatFile(int bodyLines) {
  return ScratchFile("SUBJECTS" + std::to_string(bodyLines) + ".DAT", DatText(kFileBytes, bodyLines));
}

void BM_DatSkipToMarkerLine(benchmark::State& state) {
  const std::string path = DatFile(static_cast<int>(state.range(0)));
  size_t markers = 0;
  for (auto _ : state) {
    DatFileReader file(BenchDoor(), path);
    markers = 0;
    while (file.SkipToMarkerLine()) {
      file.ReadLine([](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
      ++markers;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["markers"] = static_cast<double>(markers);
}

// Each marker line held and matched against the number, as the entry search does.
void BM_DatEntrySearch(benchmark::State& state) {
  const std::string path = DatFile(static_cast<int>(state.range(0)));
  const NumberMatch match = StartNumberMatch(kLastEntryNumber);
  std::string held;
  bool found = false;
  for (auto _ : state) {
    DatFileReader file(BenchDoor(), path);
    found = false;
    while (!found && file.SkipToMarkerLine()) {
      held.clear();
      file.ReadLine([&](std::string_view piece) { held.append(piece); });
      found = MatchesWholeLine(match, held);
    }
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("the last entry was not found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_NumberMatchMarkerLine(benchmark::State& state) {
  const NumberMatch match = StartNumberMatch(kLastEntryNumber);
  const std::string line = "Subject: 314159 Radios and antennas for the beginner";
  for (auto _ : state) benchmark::DoNotOptimize(MatchesWholeLine(match, line));
}

void BM_MarkerBytePair(benchmark::State& state) {
  VectorInstructions way;
  if (!WayOfRun(state, way)) return;
  static const std::string text = DatText(256u << 10, 3);
  const char* const end = text.data() + text.size();
  size_t markers = 0;
  for (auto _ : state) {
    markers = 0;
    const char* found = nullptr;
    for (const char* at = text.data(); FindBytePairWith(way, at, end, '\n', 8, ':', '\x1a', found) && found; ++markers) {
      at = found + 1;
    }
    benchmark::DoNotOptimize(markers);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["markers"] = static_cast<double>(markers);
}

}  // namespace

BENCHMARK(BM_MarkerBytePair)->Apply(EachVectorWay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatSkipToMarkerLine)->Arg(0)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatEntrySearch)->Arg(0)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberMatchMarkerLine);

}  // namespace orvatrix::bench
