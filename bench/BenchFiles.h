// SPDX-License-Identifier: GPL-3.0-or-later
// Workload files for the micro-benchmarks: written once per process into a
// scratch directory under $TMPDIR (or /tmp), which goes when the process ends.
#pragma once

#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/Door.h"
#include "text/VectorInstructions.h"

namespace orvatrix::bench {

// The host behind the door, for the readers the benchmarks open.
Door& BenchDoor();

// A benchmark of a vector search once for each way (its argument "way", the
// number of VectorInstructions), and the way of a run: false, the run skipped,
// when the build or the processor lacks it.
inline constexpr int kLastWay = static_cast<int>(VectorInstructions::Sse42);
void EachVectorWay(benchmark::internal::Benchmark* bench);
bool WayOfRun(benchmark::State& state, VectorInstructions& way);

// The host path of `name` in the scratch directory, holding `content`; the file is
// written the first time the name is asked for.
std::string ScratchFile(const std::string& name, const std::string& content);

// About `bytes` of INDEX text: lines of a file name, a size and a description,
// CR LF ended, averaging 72 characters. None of them holds the text
// kAbsentWord in any case.
std::string IndexText(size_t bytes);
inline constexpr const char* kAbsentWord = "QUASARBEAM";

// About `bytes` of subject database text: entries of a marker line
// "Subject: <n> <title>" and `bodyLines` body lines of 70 characters, numbered
// from 1; the last entry's number is kLastEntryNumber, which no other entry's
// number ends with.
std::string DatText(size_t bytes, int bodyLines);
inline constexpr const char* kLastEntryNumber = "31415926";

// About `bytes` of text in lines of exactly `lineLength` characters plus CR LF.
std::string FixedLines(size_t bytes, size_t lineLength);

}  // namespace orvatrix::bench
