// SPDX-License-Identifier: GPL-3.0-or-later
// The server beside a BBS that exports requests and imports the hand-over file
// the way LinBPQ's "IMPORT file DELETE" does (open, read to the end, unlink) at
// random moments, while runs and hand-overs go and are killed: every reply and
// every log entry of undisturbed runs reaches the BBS exactly once, and whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr int kBatchSize = 3;
const std::vector<std::string> kHandOver = {"--hand-over", "outbox/REQFIL.IMP"};

void PrepareBbs(const fs::path& dir) {
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  fs::remove(dir / "SERVER/ROTATE.TRL");  // taglines would differ between reruns of a message
  fs::remove(dir / "REQFIL.IN");
  fs::create_directory(dir / "outbox");
}

// The BBS's export: the request file appears whole.
void Export(const fs::path& dir, int batch) {
  const fs::path part = dir / ".bbs-export";
  std::ofstream(part, std::ios::binary) << RequestMessages(batch * kBatchSize, kBatchSize, false);
  fs::rename(part, dir / "REQFIL.IN");
}

// What the BBS took in: the replies by requester, and the request-log entries.
struct Imported {
  std::map<std::string, std::vector<std::string>> Replies;
  std::map<std::string, int> LogEntries;
  int Torn = 0;
};

Imported Sort(const std::string& text) {
  Imported imported;
  for (const auto& [call, messages] : MessagesByCall(WithoutDigits(text))) {
    if (call == "<torn>") {
      imported.Torn += static_cast<int>(messages.size());
    } else if (call == "N#BBS") {
      for (const std::string& log : messages) {
        std::istringstream lines(log);
        std::string line;
        for (int number = 0; std::getline(lines, line); ++number) {
          if (number >= 3 && line.rfind("-----", 0) != 0 && line != "/EX\r") ++imported.LogEntries[line];
        }
        if (log.find("\nORVA log >") == std::string::npos) ++imported.Torn;
      }
    } else {
      imported.Replies[call] = messages;
    }
  }
  return imported;
}

// The consumer: takes the file whenever it finds it, at random moments.
class Consumer {
 public:
  explicit Consumer(const fs::path& file) : file_(file), thread_([this] { Loop(); }) {}
  ~Consumer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Imports() const { return imports_; }
  std::string Taken() {
    std::lock_guard<std::mutex> hold(mutex_);
    return taken_;
  }

 private:
  void Loop() {
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> pause(0, 3000);
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
      std::ifstream in(file_, std::ios::binary);
      if (!in) continue;
      std::ostringstream text;
      text << in.rdbuf();
      in.close();
      fs::remove(file_);
      std::lock_guard<std::mutex> hold(mutex_);
      taken_ += text.str();
      ++imports_;
    }
  }

  fs::path file_;
  std::atomic<bool> stop_{false};
  std::atomic<int> imports_{0};
  std::mutex mutex_;
  std::string taken_;
  std::thread thread_;
};

bool ExitedWith(int status, std::initializer_list<int> allowed) {
  return WIFEXITED(status) && std::find(allowed.begin(), allowed.end(), WEXITSTATUS(status)) != allowed.end();
}

TEST(LiveLoop, AConsumerImportingTheHandOverWhileRunsAndHandOversAreKilledGetsEverythingOnce) {
  // ORVATRIX_KILL_COUNT lowers the counts where the program runs slowly (sanitizers).
  const char* wanted = std::getenv("ORVATRIX_KILL_COUNT");
  const int killsWanted = wanted ? std::clamp(std::atoi(wanted) / 2, 10, 60) : 60;
  const int importsWanted = killsWanted * 6;
  // Exports go on until the counts are reached; these many at most.
  const int batchLimit = importsWanted * 3;

  Scratch scratch;
  const fs::path dir = fs::path(scratch.Root()) / "live";
  PrepareBbs(dir);
  Consumer bbs(dir / "outbox/REQFIL.IMP");
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_int_distribution<int> delay(0, 6000);
  int exported = 0, kills = 0, handOverKills = 0, handOversLeftPartWay = 0, handOvers = 0, runs = 0;
  auto exportIfTaken = [&] {
    if (exported < batchLimit && !fs::exists(dir / "REQFIL.IN")) Export(dir, exported++);
  };
  while (exported < batchLimit && (kills < killsWanted || bbs.Imports() < importsWanted)) {
    exportIfTaken();
    const int what = choice(random);
    // A run, a hand-over, or both at once; some of them killed.
    std::vector<pid_t> started;
    const fs::path runErrors = fs::path(scratch.Root()) / "run-errors";
    const fs::path handOverErrors = fs::path(scratch.Root()) / "hand-over-errors";
    if (what < 6) {
      started.push_back(StartProgram(dir, {}, &runErrors));
      ++runs;
    }
    if (what >= 4) {
      started.push_back(StartProgram(dir, kHandOver, &handOverErrors));
      ++handOvers;
    }
    const bool kill = kills < killsWanted && choice(random) < 4;
    if (kill) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      ::kill(started.back(), SIGKILL);
    }
    for (const pid_t pid : started) {
      const int status = WaitFor(pid);
      if (WIFSIGNALED(status)) {
        ++kills;
        if (what >= 4) ++handOverKills;
        for (const char* name : {".REQFIL.OUT.handing", "SERVER/.ORVA.LOG.handing", "outbox/.REQFIL.IMP.part"}) {
          if (what >= 4 && fs::exists(dir / name)) {
            ++handOversLeftPartWay;
            break;
          }
        }
      } else {
        ASSERT_TRUE(ExitedWith(status, {0, 4})) << "status " << status << ": " << ReadHostFile(runErrors)
                                                 << ReadHostFile(handOverErrors);
      }
    }
  }
  // The BBS goes on taking the file while the last runs and hand-overs finish.
  auto waiting = [&] {
    for (const char* name : {"REQFIL.IN", ".REQFIL.IN.work", "REQFIL.OUT", ".REQFIL.OUT.handing", ".REQFIL.handover",
                             "SERVER/ORVA.LOG", "SERVER/.ORVA.LOG.handing", "outbox/REQFIL.IMP"}) {
      if (fs::exists(dir / name)) return true;
    }
    return false;
  };
  for (int round = 0; round < 100 && waiting(); ++round) {
    ASSERT_TRUE(ExitedWith(WaitFor(StartProgram(dir)), {0}));
    ASSERT_TRUE(ExitedWith(WaitFor(StartProgram(dir, kHandOver)), {0}));
    while (fs::exists(dir / "outbox/REQFIL.IMP")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bbs.Stop();
  EXPECT_FALSE(waiting());

  // One undisturbed run of everything the BBS exported, handed over once.
  const fs::path reference = fs::path(scratch.Root()) / "reference";
  PrepareBbs(reference);
  std::ofstream(reference / "REQFIL.IN", std::ios::binary) << RequestMessages(0, exported * kBatchSize, false);
  ASSERT_TRUE(ExitedWith(WaitFor(StartProgram(reference)), {0}));
  ASSERT_TRUE(ExitedWith(WaitFor(StartProgram(reference, kHandOver)), {0}));
  const Imported expected = Sort(ReadHostFile(reference / "outbox/REQFIL.IMP"));
  ASSERT_EQ(expected.Replies.size(), static_cast<size_t>(exported * kBatchSize));
  ASSERT_EQ(expected.LogEntries.size(), static_cast<size_t>(exported * kBatchSize));

  const Imported got = Sort(bbs.Taken());
  int lost = 0, doubled = 0, torn = got.Torn;
  for (const auto& [call, messages] : expected.Replies) {
    const auto found = got.Replies.find(call);
    const size_t have = found == got.Replies.end() ? 0 : found->second.size();
    if (have < messages.size()) ++lost;
    if (have > messages.size()) ++doubled;
    if (have == messages.size() && found->second != messages) ++torn;
    if (have != messages.size()) ADD_FAILURE() << "the reply to " << call << " came " << have << " times";
  }
  for (const auto& [entry, count] : expected.LogEntries) {
    const auto found = got.LogEntries.find(entry);
    const int have = found == got.LogEntries.end() ? 0 : found->second;
    if (have < count) ++lost;
    if (have > count) ++doubled;
    if (have != count) ADD_FAILURE() << "the log entry " << entry << " came " << have << " times";
  }
  std::printf("live loop: %d runs and %d hand-overs, %d killed (%d hand-overs, %d of them part way), %d imports of %d requests; lost %d, "
              "torn %d, doubled %d\n",
              runs, handOvers, kills, handOverKills, handOversLeftPartWay, bbs.Imports(), exported * kBatchSize, lost, torn, doubled);
  EXPECT_GE(bbs.Imports(), importsWanted);
  EXPECT_GE(kills, killsWanted);
  EXPECT_GE(handOverKills, killsWanted / 3);
  EXPECT_EQ(got.Replies.size(), expected.Replies.size());
  EXPECT_EQ(got.LogEntries.size(), expected.LogEntries.size());
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(doubled, 0);
}

}  // namespace
}  // namespace orvatrix
