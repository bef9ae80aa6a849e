// SPDX-License-Identifier: GPL-3.0-or-later
// The line reader over files of short, long and very long lines: whole lines
// (ReadLine) as the services read trailers and sent files, and line starts
// (ReadLineStart) as the request reader passes over message bodies. The raw read
// of the same file through a buffer of the same size is the floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "BenchFiles.h"
#include "platform/LineReader.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kFileBytes = 32u << 20;

std::string LinesFile(size_t lineLength) {
  return ScratchFile("lines-" + std::to_string(lineLength), FixedLines(kFileBytes, lineLength));
}

void ReportRate(benchmark::State& state, size_t bytesPerPass, size_t linesPerPass) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerPass));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * linesPerPass), benchmark::Counter::kIsRate);
}

void BM_RawRead(benchmark::State& state) {
  const std::string path = LinesFile(static_cast<size_t>(state.range(0)));
  std::vector<char> buffer(LineReader::kBlockSize);
  size_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    bytes = 0;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += static_cast<size_t>(got);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  ReportRate(state, bytes, 0);
}

void BM_LineReaderReadLine(benchmark::State& state) {
  const size_t lineLength = static_cast<size_t>(state.range(0));
  const std::string path = LinesFile(lineLength);
  std::string line;
  size_t lines = 0;
  for (auto _ : state) {
    LineReader reader(BenchDoor(), path);
    lines = 0;
    while (!reader.AtEnd()) {
      reader.ReadLine(line);
      ++lines;
    }
    benchmark::DoNotOptimize(line.data());
  }
  ReportRate(state, lines * (lineLength + 2), lines);
}

void BM_LineReaderReadLineStart(benchmark::State& state) {
  const size_t lineLength = static_cast<size_t>(state.range(0));
  const std::string path = LinesFile(lineLength);
  std::string start;
  size_t lines = 0;
  for (auto _ : state) {
    LineReader reader(BenchDoor(), path);
    lines = 0;
    while (!reader.AtEnd()) {
      reader.ReadLineStart(start, 8);
      ++lines;
    }
    benchmark::DoNotOptimize(start.data());
  }
  ReportRate(state, lines * (lineLength + 2), lines);
}

}  // namespace

BENCHMARK(BM_RawRead)->Arg(70)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineReaderReadLine)->Arg(20)->Arg(70)->Arg(4000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineReaderReadLineStart)->Arg(70)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace orvatrix::bench
