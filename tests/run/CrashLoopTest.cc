// SPDX-License-Identifier: GPL-3.0-or-later
// Runs that die at every writing call in turn: for N = 1, 2, 3, ... the run ends
// at once at its N-th call of one kind, as a crash would (no destructor, no
// flush), then one undisturbed run follows; every file the two leave must equal
// what one undisturbed run leaves: nothing lost, torn or doubled. The kill table
// beside it tests real signals at random moments; this loop reaches every point.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/FaultSeam.h"
#include "run/RunServer.h"
#include "support/MixedBbs.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::CrashKind;
using testing::FirstDifference;
using testing::PrepareMixedBbs;
using testing::RunDyingAt;
using testing::Scratch;
using testing::kCrashKinds;
using testing::kMixedBbsServers;

struct KindReport {
  int points = 0;
  int equal = 0;
};

using Report = std::map<std::string, std::map<std::string, KindReport>>;

// One crash point: a run dies at the `nth` call of `kind`; then runs resume,
// the k-th of them dying at its k-th truncate, until one ends undisturbed. Each
// series must leave what one undisturbed run leaves. False once the first run no
// longer reaches the `nth` call.
bool CrashAt(const std::string& server, const CrashKind& crash, uint64_t nth,
             const std::map<std::string, std::string>& expected, Report& report) {
  const std::string where = "server '" + server + "' died at " + crash.name + " #" + std::to_string(nth);
  for (uint64_t cut = 1;; ++cut) {
    Scratch scratch;
    PrepareMixedBbs(scratch.Root());
    const int died = RunDyingAt(scratch, server, crash.kind, nth, crash.torn);
    if (died != kFaultSeamCrashStatus) {
      EXPECT_EQ(died, kExitRegular) << where << ": fewer calls than that, so the run went through";
      EXPECT_EQ(FirstDifference(expected, BbsFiles(scratch.Root())), "") << where;
      return false;
    }
    const bool resumingDied = RunDyingAt(scratch, server, DoorCall::Truncate, cut) == kFaultSeamCrashStatus;
    KindReport& row = report[server][resumingDied ? "truncate" : crash.name];
    ++row.points;
    const std::string then = where + (resumingDied ? ", its successor at truncate #" + std::to_string(cut) : "");
    const int status = resumingDied ? scratch.Run(server) : kExitRegular;
    const std::string difference = FirstDifference(expected, BbsFiles(scratch.Root()));
    EXPECT_EQ(status, kExitRegular) << then;
    EXPECT_EQ(difference, "") << then;
    if (status == kExitRegular && difference.empty()) ++row.equal;
    if (!resumingDied) return true;
  }
}

// Crashes at every `stride`-th call of every writing kind, for each server.
void CrashAtEveryStep(uint64_t stride) {
  const auto start = std::chrono::steady_clock::now();
  Report report;
  for (const std::string server : kMixedBbsServers) {
    std::map<std::string, std::string> expected;
    {
      Scratch scratch;
      PrepareMixedBbs(scratch.Root());
      scratch.Seam.Reset();
      ASSERT_EQ(scratch.Run(server), kExitRegular) << server;
      expected = BbsFiles(scratch.Root());
    }
    for (const CrashKind& crash : kCrashKinds) {
      // A run cuts files back (truncate) only when it resumes a killed run's
      // claim: those points are reached by letting the resuming run die too.
      if (crash.kind == DoorCall::Truncate) continue;
      uint64_t nth = 1;
      while (CrashAt(server, crash, nth, expected, report)) nth += stride;
      EXPECT_GT(nth, 1u) << server << ": a run makes at least one " << crash.name << " call";
    }
  }
  std::printf("crash loop (every %llu. call): %.2f s\n", static_cast<unsigned long long>(stride),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::printf("%-10s %-13s %7s %7s\n", "server", "call", "points", "equal");
  for (const auto& [server, kinds] : report) {
    for (const auto& [kind, row] : kinds) {
      std::printf("%-10s %-13s %7d %7d\n", server.empty() ? "REQFIL" : server.c_str(), kind.c_str(), row.points,
                  row.equal);
    }
  }
}

// The normal suite crashes at every 4th call; ORVATRIX_CRASH_STRIDE sets another
// stride where the program runs slowly (sanitizers).
TEST(CrashLoop, SampledCrashPointsLoseTearAndDoubleNothing) {
  const char* wanted = std::getenv("ORVATRIX_CRASH_STRIDE");
  CrashAtEveryStep(wanted ? std::max(1, std::atoi(wanted)) : 4);
}

// Every crash point; CTest runs it under the label crash-loop.
TEST(CrashLoopFull, EveryCrashPointLosesTearsAndDoublesNothing) { CrashAtEveryStep(1); }

}  // namespace
}  // namespace orvatrix
