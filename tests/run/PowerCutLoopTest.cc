// SPDX-License-Identifier: GPL-3.0-or-later
// Runs and hand-overs whose machine loses its power at every writing call and
// every sync in turn. For N = 1, 2, 3, ... the power goes at the N-th call of
// one kind, or once the run or hand-over has ended: every file falls back to
// what a sync had made durable, cut back to that length or with zero bytes in
// place of the rest, names as they were made (support/PowerCut.h). Then the
// runs and hand-overs go on undisturbed, and every file, and every message the
// BBS imported, must be what undisturbed ones give: nothing lost, torn or
// doubled. The crash loop beside it loses nothing the host held; this one loses
// all that the host had not yet put on the disk. Releases of held replies, alone
// and followed by a hand-over, go through the same loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/FaultSeam.h"
#include "run/Release.h"
#include "state/ExitStatus.h"
#include "support/MixedBbs.h"
#include "support/PowerCut.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::BbsMessages;
using testing::CompareMessages;
using testing::CountMessages;
using testing::Crlf;
using testing::FirstDifference;
using testing::HandOverNow;
using testing::HandOverUntilEmpty;
using testing::MessageDifference;
using testing::PowerCutModel;
using testing::PowerCutModelName;
using testing::PowerGoesAt;
using testing::PrepareMixedBbs;
using testing::Scratch;
using testing::ServeAnother;
using testing::kHandOverFile;
using testing::kMixedBbsServers;
using testing::kPowerCutModels;

using Files = std::map<std::string, std::string>;

// Where the power goes: at each call that writes, at each sync, and (nth 0) once
// the run or hand-over has ended.
// A torn pwrite (a record rewritten in place) gets half of its bytes to the
// disk before the power goes.
struct CutKind {
  DoorCall kind;
  const char* name;
  bool afterTheEnd = false;
  bool torn = false;
};
constexpr CutKind kCutKinds[] = {{DoorCall::Write, "write"},
                                 {DoorCall::Pwrite, "pwrite"},
                                 {DoorCall::Pwrite, "pwrite (torn)", false, true},
                                 {DoorCall::Rename, "rename"},
                                 {DoorCall::Unlink, "unlink"},
                                 {DoorCall::Truncate, "truncate"},
                                 {DoorCall::Fsync, "fsync"},
                                 {DoorCall::Fdatasync, "fdatasync"},
                                 {DoorCall::Write, "after the end", true}};

struct Row {
  int points = 0;
  int equal = 0;
  int doubled = 0;
  int lost = 0;
};
// By server, call and model.
using Report = std::map<std::tuple<std::string, std::string, std::string>, Row>;

void PrintReport(const char* title, double seconds, const Report& report) {
  std::printf("%s: %.2f s\n", title, seconds);
  std::printf("%-8s %-22s %-6s %7s %7s %8s %6s\n", "server", "call", "model", "points", "equal", "doubled", "lost");
  for (const auto& [key, row] : report) {
    const auto& [server, call, model] = key;
    std::printf("%-8s %-22s %-6s %7d %7d %8d %6d\n", server.empty() ? "REQFIL" : server.c_str(), call.c_str(),
                model.c_str(), row.points, row.equal, row.doubled, row.lost);
  }
}

std::string PointName(const std::string& server, const CutKind& cut, uint64_t nth, PowerCutModel model) {
  return "server '" + server + "', power gone " +
         (cut.afterTheEnd ? std::string("after the end") : std::string("at ") + cut.name + " #" + std::to_string(nth)) +
         ", model " + PowerCutModelName(model);
}

struct Undisturbed {
  Files files;
  std::map<std::string, int> messages;
};

// One point of a run: the power goes at the `nth` call of the kind; then the
// runs that recover lose their power in turn at their 1st, 2nd, ... cut
// (truncate), until one ends undisturbed. Each series must leave what one
// undisturbed run leaves. False once the first run no longer reaches the call.
bool CutRunAt(const std::string& server, const CutKind& cut, uint64_t nth, PowerCutModel model,
              const Undisturbed& expected, Report& report) {
  const std::string where = PointName(server, cut, nth, model);
  for (uint64_t recoveryCut = 1;; ++recoveryCut) {
    Scratch scratch;
    PrepareMixedBbs(scratch.Root());
    scratch.Power.StartTracking();
    const auto run = [&] { return scratch.Run(server); };
    const int first =
        PowerGoesAt(scratch.Seam, scratch.Power, model, cut.kind, cut.afterTheEnd ? 0 : nth, run, cut.torn);
    if (first != kFaultSeamCrashStatus) {
      EXPECT_EQ(first, kExitRegular) << where << ": fewer calls than that, so the run went through";
      EXPECT_EQ(FirstDifference(expected.files, BbsFiles(scratch.Root())), "") << where;
      return false;
    }
    const int recovering = PowerGoesAt(scratch.Seam, scratch.Power, model, DoorCall::Truncate, recoveryCut, run);
    const bool recoveryLostPower = recovering == kFaultSeamCrashStatus;
    const std::string then =
        where + (recoveryLostPower ? ", the recovering run's at truncate #" + std::to_string(recoveryCut) : "");
    const int status = recoveryLostPower ? scratch.Run(server) : recovering;
    const Files after = BbsFiles(scratch.Root());
    const std::string difference = FirstDifference(expected.files, after);
    const MessageDifference messages = CompareMessages(expected.messages, BbsMessages(after));
    EXPECT_EQ(status, kExitRegular) << then;
    EXPECT_EQ(difference, "") << then;
    Row& row = report[{server, recoveryLostPower ? "truncate (recovering)" : cut.name, PowerCutModelName(model)}];
    ++row.points;
    row.doubled += messages.Doubled;
    row.lost += messages.Lost;
    if (status == kExitRegular && difference.empty()) ++row.equal;
    if (!recoveryLostPower) return true;
  }
}

// The power goes at every `stride`-th call of every kind, for each server and
// model, and once after the run.
void CutRunsAtEveryStep(uint64_t stride) {
  const auto start = std::chrono::steady_clock::now();
  Report report;
  for (const std::string server : kMixedBbsServers) {
    Undisturbed expected;
    {
      Scratch scratch;
      PrepareMixedBbs(scratch.Root());
      scratch.Power.StartTracking();
      ASSERT_EQ(scratch.Run(server), kExitRegular) << server;
      expected.files = BbsFiles(scratch.Root());
      expected.messages = BbsMessages(expected.files);
      // Every name the run leaves for the BBS and the next run is durable when
      // it ends; only its journal's removal may still be undone, which leaves a
      // journal of no claim, removed by the next run.
      EXPECT_EQ(scratch.Power.NamesNotSynced(),
                std::vector<std::string>{"unlink ." + std::string(server.empty() ? "REQFIL" : "ITEMS") + ".journal"})
          << server;
    }
    for (const PowerCutModel model : kPowerCutModels) {
      for (const CutKind& cut : kCutKinds) {
        // A run cuts files back (truncate) only when it recovers: those points
        // are reached by the recovering runs.
        if (cut.kind == DoorCall::Truncate) continue;
        uint64_t nth = 1;
        while (CutRunAt(server, cut, nth, model, expected, report) && !cut.afterTheEnd) nth += stride;
        EXPECT_TRUE(cut.afterTheEnd || nth > 1) << server << ": a run makes at least one " << cut.name << " call";
      }
    }
  }
  PrintReport(("power-cut loop, runs (every " + std::to_string(stride) + ". call)").c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), report);
}

// Hand-overs whose power goes at every `stride`-th call of every kind, after
// one undisturbed run; then a run serves a new request and hand-overs go on,
// the BBS importing and deleting each file (its own store synced), until one
// has nothing to give. The BBS must have imported every reply and log entry of
// the two runs once, whole.
void CutHandOversAtEveryStep(uint64_t stride) {
  const auto start = std::chrono::steady_clock::now();
  Report report;
  for (const std::string server : kMixedBbsServers) {
    Files expected;
    std::string expectedImport;
    {
      Scratch scratch;
      PrepareMixedBbs(scratch.Root());
      ASSERT_EQ(scratch.Run(server), kExitRegular);
      scratch.Power.StartTracking();
      expectedImport = HandOverUntilEmpty(scratch, server, "undisturbed");
      // As for a run: only the hand-over's journal may come back, of a hand-over
      // whose copy is gone into the file; the next one removes it.
      EXPECT_EQ(scratch.Power.NamesNotSynced(),
                std::vector<std::string>{"unlink ." + std::string(server.empty() ? "REQFIL" : "ITEMS") + ".handover"})
          << server;
      ServeAnother(scratch, server, "undisturbed");
      expectedImport += HandOverUntilEmpty(scratch, server, "undisturbed");
      expected = BbsFiles(scratch.Root());
      ASSERT_NE(expectedImport.find("/EX\r\n"), std::string::npos) << server << ": the hand-over gives the replies";
    }
    const std::map<std::string, int> expectedMessages = CountMessages(expectedImport);
    for (const PowerCutModel model : kPowerCutModels) {
      for (const CutKind& cut : kCutKinds) {
        for (uint64_t nth = 1;; nth += stride) {
          const std::string where = PointName(server, cut, nth, model) + " in a hand-over";
          Scratch scratch;
          PrepareMixedBbs(scratch.Root());
          scratch.Power.StartTracking();
          ASSERT_EQ(scratch.Run(server), kExitRegular) << where;
          const int died = PowerGoesAt(scratch.Seam, scratch.Power, model, cut.kind, cut.afterTheEnd ? 0 : nth,
                                       [&] { return HandOverNow(scratch, server); }, cut.torn);
          if (died != kFaultSeamCrashStatus) {
            EXPECT_EQ(died, kExitRegular) << where << ": it makes fewer such calls";
            break;
          }
          std::string imported = scratch.Exists(kHandOverFile) ? scratch.Read(kHandOverFile) : "";
          if (!imported.empty()) std::filesystem::remove(std::filesystem::path(scratch.Root()) / kHandOverFile);
          ServeAnother(scratch, server, where);
          imported += HandOverUntilEmpty(scratch, server, where);
          const std::map<std::string, int> messages = CountMessages(imported);
          const std::string difference = FirstDifference(expected, BbsFiles(scratch.Root()));
          EXPECT_EQ(messages, expectedMessages) << where;
          EXPECT_EQ(difference, "") << where;
          const MessageDifference counted = CompareMessages(expectedMessages, messages);
          Row& row = report[{server, cut.name, PowerCutModelName(model)}];
          ++row.points;
          row.doubled += counted.Doubled;
          row.lost += counted.Lost;
          if (messages == expectedMessages && difference.empty()) ++row.equal;
          if (cut.afterTheEnd) break;
        }
      }
    }
  }
  PrintReport(("power-cut loop, hand-overs (every " + std::to_string(stride) + ". call)").c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), report);
}

// Where the power goes in a release loop: the release, and with `handOver` the
// hand-over after it.
int ReleaseAndHandOver(Scratch& scratch, const std::string& server, bool handOver) {
  const int released = Release(kReleaseAll, server, scratch.TheDoor(), std::chrono::milliseconds(100));
  return handOver && released == kExitRegular ? HandOverNow(scratch, server) : released;
}

// What follows it: the BBS imports and deletes a hand-over file it finds; a
// release; a run that serves a held request and another; a release again; with
// `handOver` a hand-over after each release, until one has nothing to give.
// What the BBS imported, in order.
std::string ReleaseAndRunAfter(Scratch& scratch, const std::string& server, bool handOver, const std::string& where) {
  std::string imported;
  if (scratch.Exists(kHandOverFile)) {
    imported = scratch.Read(kHandOverFile);
    std::filesystem::remove(std::filesystem::path(scratch.Root()) / kHandOverFile);
  }
  const auto release = [&] {
    EXPECT_EQ(Release(kReleaseAll, server, scratch.TheDoor(), std::chrono::milliseconds(100)), kExitRegular)
        << where << ": the release after";
    if (handOver) imported += HandOverUntilEmpty(scratch, server, where);
  };
  release();
  scratch.Write(server.empty() ? "REQFIL.IN" : "ITEMS.IN",
                Crlf({"SP REQFIL < K0HLD ", "W", "R:941231/2359Z @:HELD.#NEENG.MA.USA.NA", "", "/EX",
                      "SP REQFIL < K0NEW ", "W", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "/EX"}));
  EXPECT_EQ(scratch.Run(server), kExitRegular) << where << ": the run after the release";
  release();
  return imported;
}

// Every message the BBS holds or imported at the end of a release loop.
std::map<std::string, int> AllMessages(const Files& files, const std::string& imported) {
  std::map<std::string, int> messages = BbsMessages(files);
  for (const auto& [message, count] : CountMessages(imported)) messages[message] += count;
  return messages;
}

// Releases whose power goes at every `stride`-th call of every kind (with
// `handOver`, of the release and the hand-over after it), after one
// undisturbed run of the file server that held replies (the database server
// holds none); then releases, a run and hand-overs go on
// undisturbed (ReleaseAndRunAfter). Every held reply must stand in the output
// file, or in what the BBS imported, once and whole, and every file must be as
// an undisturbed series leaves it.
void CutReleasesAtEveryStep(uint64_t stride, bool handOver) {
  const auto start = std::chrono::steady_clock::now();
  const std::string server = "";
  const std::string series = handOver ? " in a release and the hand-over after it" : " in a release";
  Undisturbed expected;
  {
    Scratch scratch;
    PrepareMixedBbs(scratch.Root());
    ASSERT_EQ(scratch.Run(server), kExitRegular);
    ASSERT_TRUE(scratch.Exists("1500.OUT")) << "the run holds replies";
    scratch.Power.StartTracking();
    ASSERT_EQ(ReleaseAndHandOver(scratch, server, handOver), kExitRegular);
    const std::string imported = ReleaseAndRunAfter(scratch, server, handOver, "undisturbed");
    expected.files = BbsFiles(scratch.Root());
    expected.messages = AllMessages(expected.files, imported);
    ASSERT_FALSE(scratch.Exists("1500.OUT")) << "the releases take every held reply";
  }
  Report report;
  for (const PowerCutModel model : kPowerCutModels) {
    for (const CutKind& cut : kCutKinds) {
      for (uint64_t nth = 1;; nth += stride) {
        const std::string where = PointName(server, cut, nth, model) + series;
        Scratch scratch;
        PrepareMixedBbs(scratch.Root());
        scratch.Power.StartTracking();
        ASSERT_EQ(scratch.Run(server), kExitRegular) << where;
        const int died = PowerGoesAt(scratch.Seam, scratch.Power, model, cut.kind, cut.afterTheEnd ? 0 : nth,
                                     [&] { return ReleaseAndHandOver(scratch, server, handOver); }, cut.torn);
        if (died != kFaultSeamCrashStatus) {
          EXPECT_EQ(died, kExitRegular) << where << ": it makes fewer such calls";
          break;
        }
        const std::string imported = ReleaseAndRunAfter(scratch, server, handOver, where);
        const Files after = BbsFiles(scratch.Root());
        const std::map<std::string, int> messages = AllMessages(after, imported);
        const std::string difference = FirstDifference(expected.files, after);
        EXPECT_EQ(messages, expected.messages) << where;
        EXPECT_EQ(difference, "") << where;
        const MessageDifference counted = CompareMessages(expected.messages, messages);
        Row& row = report[{server, cut.name, PowerCutModelName(model)}];
        ++row.points;
        row.doubled += counted.Doubled;
        row.lost += counted.Lost;
        if (messages == expected.messages && difference.empty()) ++row.equal;
        if (cut.afterTheEnd) break;
      }
    }
  }
  PrintReport(("power-cut loop, releases" + std::string(handOver ? " and hand-overs" : "") + " (every " +
               std::to_string(stride) + ". call)")
                  .c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), report);
}

// The normal suite cuts at every 4th call; ORVATRIX_POWER_STRIDE sets another
// stride where the program runs slowly (sanitizers).
uint64_t SampleStride() {
  const char* wanted = std::getenv("ORVATRIX_POWER_STRIDE");
  return wanted ? static_cast<uint64_t>(std::max(1, std::atoi(wanted))) : 4;
}

TEST(PowerCutLoop, SampledRunsLoseTearAndDoubleNothing) { CutRunsAtEveryStep(SampleStride()); }
TEST(PowerCutLoop, SampledHandOversLoseTearAndDoubleNothing) { CutHandOversAtEveryStep(SampleStride()); }
TEST(PowerCutLoop, SampledReleasesLoseTearAndDoubleNothing) {
  CutReleasesAtEveryStep(SampleStride(), false);
  CutReleasesAtEveryStep(SampleStride(), true);
}

// Every point; CTest runs them under the label power-cut-loop.
TEST(PowerCutLoopFull, AtEveryCallARunLosesTearsAndDoublesNothing) { CutRunsAtEveryStep(1); }
TEST(PowerCutLoopFull, AtEveryCallAHandOverLosesTearsAndDoublesNothing) { CutHandOversAtEveryStep(1); }
TEST(PowerCutLoopFull, AtEveryCallAReleaseLosesTearsAndDoublesNothing) { CutReleasesAtEveryStep(1, false); }
TEST(PowerCutLoopFull, AtEveryCallAReleaseAndItsHandOverLoseTearAndDoubleNothing) {
  CutReleasesAtEveryStep(1, true);
}

}  // namespace
}  // namespace orvatrix
