// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/HostDoor.h"

namespace orvatrix::bench {

namespace {

// The scratch directory and the names written into it so far.
struct Scratch {
  std::filesystem::path Directory;
  std::map<std::string, std::string> Files;

  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvatrix-microbench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    Directory = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Directory, ignored);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

const char* const kWords[] = {"packet", "radio", "Antenna", "modem", "TNC", "terminal", "program", "BBS",
                              "satellite", "FILTER", "audio", "beacon", "digipeater", "manual", "guide", "log"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

}  // namespace

Door& BenchDoor() {
  static HostDoor door;
  return door;
}

void EachVectorWay(benchmark::internal::Benchmark* bench) {
  bench->ArgName("way")->DenseRange(0, kLastWay);
}

bool WayOfRun(benchmark::State& state, VectorInstructions& way) {
  way = static_cast<VectorInstructions>(state.range(0));
  if (!ProcessorHas(way)) state.SkipWithError("the build or the processor lacks this way");
  return ProcessorHas(way);
}

std::string ScratchFile(const std::string& name, const std::string& content) {
  Scratch& scratch = TheScratch();
  auto known = scratch.Files.find(name);
  if (known != scratch.Files.end()) return known->second;
  const std::string path = (scratch.Directory / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  scratch.Files.emplace(name, path);
  return path;
}

std::string IndexText(size_t bytes) {
  std::string text;
  text.reserve(bytes + 128);
  unsigned seed = 12345;
  char head[64];
  for (unsigned n = 0; text.size() < bytes; ++n) {
    std::snprintf(head, sizeof head, "FILE%04u.ZIP  %7u  ", n % 10000, (n * 7919u) % 9000000u);
    std::string line = head;
    while (line.size() < 64) {
      seed = seed * 1103515245u + 12345u;
      line += kWords[(seed >> 16) % kWordCount];
      line += ' ';
    }
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string DatText(size_t bytes, int bodyLines) {
  std::string text = "Lines before the first entry belong to none\r\n";
  text.reserve(bytes + 1024);
  const std::string body(70, 'x');
  const std::string title = " Radios and antennas for the beginner";
  for (int n = 1; text.size() < bytes; ++n) {
    text += "Subject: " + std::to_string(n % 1000000) + title + "\r\n";
    for (int k = 0; k < bodyLines; ++k) text += body + "\r\n";
  }
  text += std::string("Subject: ") + kLastEntryNumber + title + "\r\n";
  text += body + "\r\n";
  return text;
}

std::string FixedLines(size_t bytes, size_t lineLength) {
  std::string line(lineLength, 'a');
  for (size_t k = 0; k < lineLength; k += 7) line[k] = ' ';
  line += "\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

}  // namespace orvatrix::bench
