// SPDX-License-Identifier: GPL-3.0-or-later
// Runs in which the host fails one call: for every kind of call at the door and
// N = 1, 2, 3, ... the N-th call fails with an errno the host gives (EACCES,
// ENOSPC, EIO in turn), then one run follows undisturbed. Each time no reply may
// be torn (a failing write may first write half of its bytes) or doubled, the
// failure must be recorded in ERROR.LOG with its number, and the exit status
// must say what happened to the requests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/FaultSeam.h"
#include "platform/RunError.h"
#include "run/Recovery.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/MixedBbs.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::FirstDifference;
using testing::PrepareMixedBbs;
using testing::RunDyingAt;
using testing::Scratch;
using testing::SplitCrlf;
using testing::kMixedBbsServers;

using Files = std::map<std::string, std::string>;

// Every kind of call but stat: a name whose stat fails is a name the run does
// not find (the DOS test of whether a file exists), which is no failure.
constexpr DoorCall kAllCalls[] = {DoorCall::Open,   DoorCall::Read,    DoorCall::Write,  DoorCall::Pwrite,
                                  DoorCall::Fsync,  DoorCall::Fdatasync, DoorCall::Fstat, DoorCall::Close,
                                  DoorCall::ReadDir, DoorCall::Rename, DoorCall::Unlink, DoorCall::Truncate,
                                  DoorCall::Lock,   DoorCall::Lease};
constexpr int kHostErrors[] = {EACCES, ENOSPC, EIO};

bool IsReplyFile(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".OUT") == 0 && name.find('/') == std::string::npos;
}

// The messages of every reply file by their send line; a message without its end
// line counts under "<torn>".
std::map<std::string, int> RepliesBySendLine(const Files& files) {
  std::map<std::string, int> replies;
  for (const auto& [name, text] : files) {
    if (!IsReplyFile(name)) continue;
    std::string sendLine;
    for (const std::string& line : SplitCrlf(text)) {
      if (sendLine.empty()) sendLine = line.rfind("SP ", 0) == 0 ? line : "<no send line> " + line;
      if (line == "/EX") {
        ++replies[sendLine];
        sendLine.clear();
      }
    }
    if (!sendLine.empty() || (!text.empty() && text.compare(text.size() - 2, 2, "\r\n") != 0)) ++replies["<torn>"];
  }
  return replies;
}

// "" when every reply is whole and none is there more often than in the
// undisturbed run; else what is wrong.
std::string TornOrDoubled(const Files& expected, const Files& got) {
  const std::map<std::string, int> want = RepliesBySendLine(expected);
  for (const auto& [sendLine, count] : RepliesBySendLine(got)) {
    const auto found = want.find(sendLine);
    const int allowed = found == want.end() ? 0 : found->second;
    if (count > allowed) {
      return std::to_string(count) + " replies \"" + sendLine + "\" where one undisturbed run writes " +
             std::to_string(allowed);
    }
  }
  return "";
}

// The error numbers of the records in ERROR.LOG.
std::vector<std::string> RecordedNumbers(const Files& files) {
  std::vector<std::string> numbers;
  const auto log = files.find("ERROR.LOG");
  if (log == files.end()) return numbers;
  for (const std::string& line : SplitCrlf(log->second)) {
    if (line.rfind("*** Orvatrix *** Execution error #", 0) == 0) numbers.push_back(line.substr(line.find('#') + 1));
  }
  return numbers;
}

// The files as the next run serves on from them: while a claim waits, a killed
// run's writes after its journal's lengths are cut back before anything else.
// The lengths are of the files on disk, taglines unmasked.
Files AsTheNextRunFindsThem(Files files, const Scratch& scratch, const std::string& server) {
  const std::string name = server.empty() ? "REQFIL" : "ITEMS";
  const auto journal = files.find("." + name + ".journal");
  if (journal == files.end() || !files.count("." + name + ".IN.work")) return files;
  const std::optional<JournalRecord> record = ParseJournalRecord(journal->second);
  if (!record) return files;
  auto cut = [&](const std::string& file, const std::optional<uint64_t>& length) {
    if (!files.count(file)) return;
    if (!length) {
      files.erase(file);
      return;
    }
    files[file] = scratch.Read(file);
    if (files[file].size() > *length) files[file].resize(*length);
  };
  cut(name + ".OUT", record->OutputLength);
  if (!record->HoldFile.empty()) cut(record->HoldFile, record->HoldLength);
  return files;
}

struct KindReport {
  int points = 0;
  std::map<int, int> byStatus;  // exit status of the failing run: points
  int allServed = 0;            // points after which every request is answered as in one undisturbed run
};

struct Undisturbed {
  Files files;
  std::string requests;  // the request file as the BBS wrote it
};

// One failure point: a run in `scratch` whose `nth` call of `kind` fails with
// `osError`, then an undisturbed run, both checked. False when the run makes
// fewer calls of that kind, so that it went through undisturbed.
bool FailAndCheck(Scratch& scratch, const std::string& server, DoorCall kind, uint64_t nth, int osError,
                  bool shortFirst, const Undisturbed& expected, const std::string& where, KindReport& row) {
  scratch.Seam.Reset();
  scratch.Seam.Arm(kind, nth, osError, shortFirst);
  const int status = scratch.Run(server);
  const bool fired = scratch.Seam.Fired();
  scratch.Seam.Reset();
  if (!fired) {
    EXPECT_EQ(status, kExitRegular) << where << ": the run makes fewer such calls";
    EXPECT_EQ(FirstDifference(expected.files, BbsFiles(scratch.Root())), "") << where;
    return false;
  }
  ++row.points;
  ++row.byStatus[status];
  const Files failed = BbsFiles(scratch.Root());
  EXPECT_EQ(TornOrDoubled(expected.files, AsTheNextRunFindsThem(failed, scratch, server)), "") << where;
  const std::vector<std::string> records = RecordedNumbers(failed);
  if (status == kExitRegular || status == kExitSetupUnreadable) {
    EXPECT_TRUE(records.empty()) << where << ": a failure the run absorbed, or the setup's, is no error record";
  } else {
    EXPECT_EQ(status, kExitKeptForLater) << where << ": a failure of the host keeps the requests";
    EXPECT_EQ(records, std::vector<std::string>{" " + std::to_string(ErrorNumberForErrno(osError))})
        << where << ": ERROR.LOG holds the record";
    const std::string requestFile = server.empty() ? "REQFIL.IN" : "ITEMS.IN";
    const auto claimed = failed.find("." + requestFile + ".work");
    EXPECT_EQ(claimed != failed.end() ? claimed->second : failed.at(requestFile), expected.requests)
        << where << ": every request is still there";
  }
  if (status == kExitSetupUnreadable) {
    EXPECT_EQ(failed.at(server.empty() ? "REQFIL.IN" : "ITEMS.IN"), expected.requests)
        << where << ": nothing is claimed";
  }

  const int rerun = scratch.Run(server);
  Files after = BbsFiles(scratch.Root());
  EXPECT_EQ(rerun, kExitRegular) << where << ": the run after it";
  EXPECT_EQ(TornOrDoubled(expected.files, after), "") << where << ", after the next run";
  EXPECT_EQ(RecordedNumbers(after).size(), records.size()) << where << ": the next run fails no more";
  EXPECT_FALSE(after.count(".REQFIL.journal") || after.count(".ITEMS.journal")) << where << ": no claim is left";
  after.erase("ERROR.LOG");
  const std::string unserved = FirstDifference(expected.files, after);
  if (status == kExitKeptForLater) {
    EXPECT_EQ(unserved, "") << where << ": the next run serves what was kept";
  }
  if (unserved.empty()) ++row.allServed;
  return true;
}

std::string Where(const std::string& server, DoorCall kind, uint64_t nth, int osError) {
  return "server '" + server + "', " + DoorCallName(kind) + " #" + std::to_string(nth) + " failing with errno " +
         std::to_string(osError);
}

using Report = std::map<std::string, std::map<std::string, KindReport>>;

void PrintReport(const Report& report) {
  std::printf("%-8s %-17s %7s %7s %7s %7s %7s %10s\n", "server", "call", "points", "exit 0", "exit 1", "exit 2",
              "exit 3", "all served");
  for (const auto& [server, kinds] : report) {
    for (const auto& [kind, row] : kinds) {
      auto count = [&byStatus = row.byStatus](int status) {
        const auto found = byStatus.find(status);
        return found == byStatus.end() ? 0 : found->second;
      };
      std::printf("%-8s %-17s %7d %7d %7d %7d %7d %10d\n", server.empty() ? "REQFIL" : server.c_str(), kind.c_str(),
                  row.points, count(0), count(1), count(2), count(3), row.allServed);
    }
  }
}

// ORVATRIX_FAULT_STRIDE fails only every so many calls where the program runs
// slowly (sanitizers).
TEST(FaultLoop, EveryFailingCallLeavesWholeRepliesAndARecord) {
  const char* wanted = std::getenv("ORVATRIX_FAULT_STRIDE");
  const uint64_t stride = wanted ? std::max(1, std::atoi(wanted)) : 1;
  const auto start = std::chrono::steady_clock::now();
  Report report;
  for (const std::string server : kMixedBbsServers) {
    Undisturbed expected;
    {
      Scratch scratch;
      PrepareMixedBbs(scratch.Root());
      expected.requests = scratch.Read(server.empty() ? "REQFIL.IN" : "ITEMS.IN");
      scratch.Seam.Reset();
      ASSERT_EQ(scratch.Run(server), kExitRegular);
      expected.files = BbsFiles(scratch.Root());
    }
    for (const DoorCall kind : kAllCalls) {
      KindReport& row = report[server][DoorCallName(kind)];
      for (uint64_t nth = 1;; nth += stride) {
        const int osError = kHostErrors[(nth / stride) % 3];
        // Every other failing write first writes half of its bytes, as a disk that fills up does.
        const bool shortFirst = kind == DoorCall::Write && (nth / stride) % 2 == 1;
        const std::string where = Where(server, kind, nth, osError) + (shortFirst ? " after half of its bytes" : "");
        Scratch scratch;
        PrepareMixedBbs(scratch.Root());
        if (!FailAndCheck(scratch, server, kind, nth, osError, shortFirst, expected, where, row)) break;
      }
    }
    // A run cuts files back only when it resumes a killed run's claim: the run
    // before it dies at each of its writes in turn.
    KindReport& resumeRow = report[server]["truncate (resume)"];
    for (uint64_t crashAt = 1;; crashAt += stride) {
      bool crashed = true;
      for (uint64_t nth = 1; crashed; ++nth) {
        const int osError = kHostErrors[(crashAt + nth) % 3];
        Scratch scratch;
        PrepareMixedBbs(scratch.Root());
        crashed = RunDyingAt(scratch, server, DoorCall::Write, crashAt) == kFaultSeamCrashStatus;
        if (!crashed) break;
        const std::string where =
            Where(server, DoorCall::Truncate, nth, osError) + " after a crash at write #" + std::to_string(crashAt);
        if (!FailAndCheck(scratch, server, DoorCall::Truncate, nth, osError, false, expected, where, resumeRow)) break;
      }
      if (!crashed) break;
    }
  }
  std::printf("fault loop: %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  PrintReport(report);
}

}  // namespace
}  // namespace orvatrix
