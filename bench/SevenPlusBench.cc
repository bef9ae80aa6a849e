// SPDX-License-Identifier: GPL-3.0-or-later
// The 7plus encoder over a 50 MB file of random bytes, file to file: read in
// blocks, every code line with both checks, written out, as a reply carries
// the parts (the 255-part limit of one file aside). The floor is
// `base64 FILE > out` on the same file, run by the shell; the goal is at most
// 1.5 times its time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "services/files/SevenPlus.h"

namespace orvatrix::bench {

namespace {

constexpr size_t kFileBytes = 50u << 20;
// One part of the most code lines a part may have.
constexpr size_t kPartLines = kSevenPlusMostLinesPerPart;

std::string RandomFile() {
  std::mt19937_64 random(42);
  std::string bytes(kFileBytes, '\0');
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    const uint64_t value = random();
    for (int k = 0; k < 8; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<char>(value >> (8 * k));
  }
  return ScratchFile("random-50mb.bin", bytes);
}

std::string OutputPath(const std::string& input) { return input + ".out"; }

void BM_SevenPlusEncodeFile(benchmark::State& state) {
  const std::string path = RandomFile();
  std::vector<char> bytes(kPartLines * kSevenPlusLineBytes);
  std::vector<char> out(kPartLines * kSevenPlusWrittenLine);
  for (auto _ : state) {
    const int in = ::open(path.c_str(), O_RDONLY);
    const int to = ::open(OutputPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ssize_t got;
    while ((got = ::read(in, bytes.data(), bytes.size())) > 0) {
      const size_t lines = (static_cast<size_t>(got) + kSevenPlusLineBytes - 1) / kSevenPlusLineBytes;
      std::fill(bytes.begin() + got, bytes.begin() + static_cast<long>(lines * kSevenPlusLineBytes), '\0');
      EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(bytes.data()), lines, 0, out.data());
      if (::write(to, out.data(), lines * kSevenPlusWrittenLine) < 0) state.SkipWithError("write failed");
    }
    ::close(in);
    ::close(to);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_Base64FileBaseline(benchmark::State& state) {
  const std::string path = RandomFile();
  const std::string command = "base64 '" + path + "' > '" + OutputPath(path) + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("base64 failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

}  // namespace

BENCHMARK(BM_SevenPlusEncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64FileBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace orvatrix::bench
