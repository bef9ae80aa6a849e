// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS wildcard matcher on the names and patterns a directory listing meets:
// "*.*", an extension pattern, question marks, a long name, a miss at the first
// character.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/DosWildcard.h"

namespace orvatrix::bench {

namespace {

void MatchOne(benchmark::State& state, std::string name, std::string pattern, bool expected) {
  if (MatchesDosPattern(name, pattern) != expected) {
    state.SkipWithError("the matcher's answer is not the expected one");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(name.data());
    benchmark::DoNotOptimize(MatchesDosPattern(name, pattern));
  }
}

// A directory's worth of names against one pattern, as the listing does.
void MatchDirectory(benchmark::State& state, std::string pattern) {
  std::vector<std::string> names;
  for (int n = 0; n < 1000; ++n) {
    std::string name(1, 'F');
    name += std::to_string(1000000 + n);
    name += n % 3 == 0 ? ".TXT" : n % 3 == 1 ? ".ZIP" : ".doc";
    names.push_back(name);
  }
  size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& name : names) matched += MatchesDosPattern(name, pattern) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
  state.counters["matched"] = static_cast<double>(matched);
}

}  // namespace

BENCHMARK_CAPTURE(MatchOne, every_name, std::string("README.TXT"), std::string("*.*"), true);
BENCHMARK_CAPTURE(MatchOne, extension, std::string("README.TXT"), std::string("*.txt"), true);
BENCHMARK_CAPTURE(MatchOne, question_marks, std::string("PROGRAM1.ZIP"), std::string("PROG????.Z?P"), true);
BENCHMARK_CAPTURE(MatchOne, long_name, std::string(200, 'n') + ".txt", std::string("*.TXT"), true);
BENCHMARK_CAPTURE(MatchOne, miss_at_first, std::string("README.TXT"), std::string("X*.*"), false);
BENCHMARK_CAPTURE(MatchDirectory, every_name, std::string("*.*"));
BENCHMARK_CAPTURE(MatchDirectory, extension, std::string("*.TXT"));

}  // namespace orvatrix::bench
