// SPDX-License-Identifier: GPL-3.0-or-later
// A prototype that weighed the vector layer: the either-byte search written
// with Google Highway (dynamic dispatch, two vectors a step), timed beside the
// program's own chosen way over the same 256 KB blocks as the micro-benchmark
// of the marker search: 1 KB entries with one colon each (sparse), and entry
// lines alone, a colon every 40 bytes or so (dense). FOLD makes Highway take
// the one-compare form the program uses for two bytes one bit apart.
// Not part of the build; from the top of the tree, after a Release build in
// build-bench/ and with libhwy-dev and libbenchmark-dev installed:
//
//   g++ -std=c++20 -O3 -DNDEBUG [-DFOLD] -Isrc -Ibench/prototypes \
//     bench/prototypes/HighwayEitherByte.cc -o /tmp/highway-either-byte \
//     build-bench/liborvatrix_text.a build-bench/liborvatrix_platform.a \
//     build-bench/liborvatrix_text.a -lhwy -lbenchmark -lpthread
//   taskset -c 1 /tmp/highway-either-byte --benchmark_repetitions=7 \
//     --benchmark_report_aggregates_only=true
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "HighwayEitherByte.cc"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace prototype {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Without FOLD, `one` and `other` are the bytes; with it, the bit they differ
// in and the two ORed together.
const char* FindEitherByteAt(const char* begin, const char* end, char one, char other) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto a = hn::Set(d, static_cast<uint8_t>(one));
  const auto b = hn::Set(d, static_cast<uint8_t>(other));
  auto either = [&](const uint8_t* at) {
    const auto bytes = hn::LoadU(d, at);
#ifdef FOLD
    return hn::Eq(hn::Or(bytes, a), b);
#else
    return hn::Or(hn::Eq(bytes, a), hn::Eq(bytes, b));
#endif
  };
  const auto* at = reinterpret_cast<const uint8_t*>(begin);
  const auto* last = reinterpret_cast<const uint8_t*>(end);
  for (; static_cast<size_t>(last - at) >= 2 * lanes; at += 2 * lanes) {
    const auto low = either(at);
    const auto high = either(at + lanes);
    if (hn::AllFalse(d, hn::Or(low, high))) continue;
    const intptr_t first = hn::FindFirstTrue(d, low);
    return reinterpret_cast<const char*>(first >= 0 ? at + first : at + lanes + hn::FindFirstTrue(d, high));
  }
  for (; at < last; ++at) {
#ifdef FOLD
    if (static_cast<uint8_t>(*at | one) == static_cast<uint8_t>(other)) return reinterpret_cast<const char*>(at);
#else
    if (*at == static_cast<uint8_t>(one) || *at == static_cast<uint8_t>(other)) return reinterpret_cast<const char*>(at);
#endif
  }
  return nullptr;
}

}  // namespace HWY_NAMESPACE
}  // namespace prototype
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <benchmark/benchmark.h>

#include <string>

#include "text/EitherByteSearch.h"

namespace prototype {

HWY_EXPORT(FindEitherByteAt);

const char* FindEitherByte(const char* begin, const char* end, char one, char other) {
  return HWY_DYNAMIC_DISPATCH(FindEitherByteAt)(begin, end, one, other);
}

constexpr size_t kBlockBytes = 256u << 10;

const std::string& Block(bool dense) {
  static std::string blocks[2];
  std::string& text = blocks[dense ? 1 : 0];
  if (text.empty()) {
    for (int entry = 0; text.size() < kBlockBytes; ++entry) {
      text += "Subject: " + std::to_string(entry) + " Radios and antennas\r\n";
      for (int line = 0; !dense && line < 14; ++line) text += std::string(68, 'a' + static_cast<char>(line)) + "\r\n";
    }
    text.resize(kBlockBytes);
  }
  return text;
}

template <typename Find>
size_t ColonsFound(const std::string& block, Find&& find) {
  const char* const end = block.data() + block.size();
  size_t found = 0;
  for (const char* at = block.data(); (at = find(at, end)) != nullptr; ++at) ++found;
  return found;
}

void BM_ProgramChosenWay(benchmark::State& state) {
  const std::string& block = Block(state.range(0) != 0);
  const orvatrix::EitherByteFinder find(':', '\x1a');
  for (auto _ : state) benchmark::DoNotOptimize(ColonsFound(block, find));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

void BM_Highway(benchmark::State& state) {
  const std::string& block = Block(state.range(0) != 0);
#ifdef FOLD
  const char one = ':' ^ '\x1a', other = ':' | '\x1a';
#else
  const char one = ':', other = '\x1a';
#endif
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ColonsFound(block, [&](const char* from, const char* end) { return FindEitherByte(from, end, one, other); }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

BENCHMARK(BM_ProgramChosenWay)->ArgName("dense")->Arg(0)->Arg(1);
BENCHMARK(BM_Highway)->ArgName("dense")->Arg(0)->Arg(1);

}  // namespace prototype

BENCHMARK_MAIN();
#endif
