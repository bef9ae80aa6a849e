// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of the program killed with SIGKILL at random moments, each followed by the
// next run, must leave every reply whole and none doubled: the outputs of the
// killed-and-recovered runs equal those of one undisturbed run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The outputs of a finished series of runs.
std::string Outcome(const fs::path& dir) {
  std::string all;
  for (const char* name : {"REQFIL.OUT", "2000.OUT", "SERVER/ORVA.LOG"}) {
    all += std::string("== ") + name + "\n" + WithoutDigits(ReadHostFile(dir / name));
  }
  return all;
}

std::map<std::string, std::vector<std::string>> AllMessages(const fs::path& dir) {
  return MessagesByCall(ReadHostFile(dir / "REQFIL.OUT") + ReadHostFile(dir / "2000.OUT"));
}

void PrepareBbs(const fs::path& dir, const std::string& requests) {
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  fs::remove(dir / "SERVER/ROTATE.TRL");  // taglines would differ between reruns of a message
  std::ofstream(dir / "ORVAPART.CFG", std::ios::binary) << "HOLD. 2000 HOLD\r\n";
  std::ofstream(dir / "REQFIL.IN", std::ios::binary) << requests;
}

pid_t Start(const fs::path& dir) { return StartProgram(dir); }

int Wait(pid_t pid) { return WaitFor(pid); }

TEST(KillTable, KilledRunsLoseTearAndDoubleNothing) {
  constexpr int kRequests = 2000;
  // ORVATRIX_KILL_COUNT lowers the count where the program runs slowly (sanitizers).
  const char* wanted = std::getenv("ORVATRIX_KILL_COUNT");
  const int kKillsWanted = wanted ? std::max(1, std::atoi(wanted)) : 200;
  const std::string requests = RequestMessages(0, kRequests, true);

  Scratch scratch;
  const fs::path reference = fs::path(scratch.Root()) / "reference";
  PrepareBbs(reference, requests);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(reference)), 0);
  const auto runTime = std::chrono::steady_clock::now() - start;
  const std::string expected = Outcome(reference);
  const auto expectedMessages = AllMessages(reference);
  ASSERT_EQ(expectedMessages.size(), static_cast<size_t>(kRequests)) << "every request is answered";

  std::mt19937 random(20261223);
  // A resumed run has less left to do, so the kills come early in a run.
  const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 6 / 10 + 1;
  std::uniform_int_distribution<long> delay(0, maxDelay);
  int kills = 0, series = 0, lost = 0, torn = 0, doubled = 0;
  while (kills < kKillsWanted) {
    const fs::path dir = fs::path(scratch.Root()) / ("series" + std::to_string(series++));
    PrepareBbs(dir, requests);
    // Up to ten kills in a row on one request file, then a run that may finish.
    for (int attempt = 0;; ++attempt) {
      const pid_t pid = Start(dir);
      if (attempt < 10 && kills < kKillsWanted) {
        ::usleep(static_cast<useconds_t>(delay(random)));
        if (::kill(pid, SIGKILL) == 0) {
          const int status = Wait(pid);
          if (WIFSIGNALED(status)) ++kills;
          continue;
        }
      }
      ASSERT_EQ(Wait(pid), 0) << "series " << series;
      break;
    }
    const auto got = AllMessages(dir);
    for (const auto& [call, messages] : expectedMessages) {
      const auto found = got.find(call);
      const size_t have = found == got.end() ? 0 : found->second.size();
      if (have < messages.size()) ++lost;
      if (have > messages.size()) ++doubled;
    }
    if (got.count("<torn>")) ++torn;
    EXPECT_EQ(Outcome(dir), expected) << "series " << series;
    fs::remove_all(dir);
  }
  std::printf("one undisturbed run: %.3f s\n", std::chrono::duration<double>(runTime).count());
  std::printf("kill table: %d kills in %d series over %d requests; lost %d, torn %d, doubled %d\n", kills, series,
              kRequests, lost, torn, doubled);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(doubled, 0);
}

}  // namespace
}  // namespace orvatrix
