// SPDX-License-Identifier: GPL-3.0-or-later
// Every call the system makes to the host's files goes through the door, so
// that the fault seam (and any other layer over the door) sees it: runs and a
// hand-over of the mixed sample BBS are traced by strace while the seam counts
// what passes it, and the two counts must agree, call kind by call kind. A call
// made past the door shows here as one more in the trace than at the seam.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/FaultSeam.h"
#include "platform/HostDoor.h"
#include "run/HandOver.h"
#include "run/RunServer.h"
#include "support/MixedBbs.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::PrepareMixedBbs;
using testing::ReadHostFile;
using testing::RunDyingAt;
using testing::Scratch;
using testing::TestDoor;

constexpr const char* kChildVariable = "ORVATRIX_DOOR_TRACE_CHILD";
constexpr const char* kTestName = "DoorSeam.EveryFileCallOfRunsAndAHandOverPassesTheSeam";
constexpr const char* kBeginMark = "orvatrix-door-trace-begin";
constexpr const char* kEndMark = "orvatrix-door-trace-end";

using KindCounts = std::array<uint64_t, kDoorCallKinds>;

// A mark in the trace: a write that fails (no such descriptor) and so touches
// nothing.
void Mark(const char* text) {
  if (::write(-1, text, std::char_traits<char>::length(text)) >= 0) std::abort();
}

// The traced part, in the directory `dir` that the parent prepared: a run that
// resumes a killed run's claim (its cut-back truncates), a run of the database
// server, and a hand-over. Writes the seam's counts to `dir`/counts.
void RunTracedAndCount(const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) std::abort();
  HostDoor host;
  TestDoor test(host);
  FaultSeam seam(test);
  // The host's clock reads its time zone file once, for the first local time it
  // gives: a read of the clock's own, not of a file the system asks for.
  host.LocalTimeOf(0);
  Mark(kBeginMark);
  const int first = RunServer("", seam);
  const int second = RunServer("/XITEMS", seam);
  const int handed = HandOver("REQFIL.IMP", "", seam, std::chrono::seconds(1));
  Mark(kEndMark);
  std::ofstream counts("counts");
  counts << first << " " << second << " " << handed << "\n";
  for (size_t k = 0; k < kDoorCallKinds; ++k) counts << seam.Calls(static_cast<DoorCall>(k)) << "\n";
}

// The door call kind of one line of strace's output; nothing for a call that is
// not a file call of the door.
std::optional<DoorCall> KindOf(const std::string& line) {
  const std::string name = line.substr(0, line.find('('));
  static const std::map<std::string, DoorCall> kinds = {
      {"open", DoorCall::Open},        {"openat", DoorCall::Open},         {"read", DoorCall::Read},
      {"pread64", DoorCall::Read},     {"readv", DoorCall::Read},          {"write", DoorCall::Write},
      {"writev", DoorCall::Write},     {"pwrite64", DoorCall::Pwrite},     {"fsync", DoorCall::Fsync},
      {"fdatasync", DoorCall::Fdatasync}, {"fstat", DoorCall::Fstat},      {"stat", DoorCall::Stat},
      {"lstat", DoorCall::Stat},       {"statx", DoorCall::Stat},          {"access", DoorCall::Stat},
      {"faccessat", DoorCall::Stat},   {"faccessat2", DoorCall::Stat},     {"close", DoorCall::Close},
      {"getdents64", DoorCall::ReadDir}, {"rename", DoorCall::Rename},     {"renameat", DoorCall::Rename},
      {"renameat2", DoorCall::Rename}, {"link", DoorCall::Rename},         {"linkat", DoorCall::Rename},
      {"unlink", DoorCall::Unlink},    {"unlinkat", DoorCall::Unlink},     {"truncate", DoorCall::Truncate},
      {"ftruncate", DoorCall::Truncate}, {"flock", DoorCall::Lock},        {"fcntl", DoorCall::Lease},
  };
  if (name == "newfstatat") {
    // fstat(2) is newfstatat of the descriptor with an empty path.
    return line.find(", \"\", ") != std::string::npos && line.find("AT_EMPTY_PATH") != std::string::npos
               ? DoorCall::Fstat
               : DoorCall::Stat;
  }
  const auto found = kinds.find(name);
  if (found == kinds.end()) return std::nullopt;
  if (found->second == DoorCall::Lease && line.find("F_SETLEASE") == std::string::npos) return std::nullopt;
  return found->second;
}

TEST(DoorSeam, EveryFileCallOfRunsAndAHandOverPassesTheSeam) {
  if (const char* child = std::getenv(kChildVariable)) {
    RunTracedAndCount(child);
    return;
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "the sanitizers' runtime makes system calls of its own (a pipe that tests memory, and more)";
#endif
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  Scratch scratch;
  PrepareMixedBbs(scratch.Root());
  // A run killed at its journal's 6th record leaves a claim, and a torn reply
  // after it that the next run cuts back.
  ASSERT_EQ(RunDyingAt(scratch, "", DoorCall::Pwrite, 6), kFaultSeamCrashStatus);
  std::ofstream(scratch.Root() + "/REQFIL.OUT", std::ios::app) << "SP TORN < REQFIL\r\nhalf a re";

  const std::string trace = scratch.Root() + "/trace";
  const std::string command = "cd / && " + std::string(kChildVariable) + "='" + scratch.Root() +
                              "' strace -qq -o '" + trace + "' /proc/" + std::to_string(::getpid()) +
                              "/exe --gtest_filter=" + kTestName + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::istringstream counts(ReadHostFile(scratch.Root() + "/counts"));
  int first = -1, second = -1, handed = -1;
  counts >> first >> second >> handed;
  EXPECT_EQ(first, kExitRegular);
  EXPECT_EQ(second, kExitRegular);
  EXPECT_EQ(handed, kExitRegular);
  KindCounts atTheSeam{};
  for (uint64_t& count : atTheSeam) counts >> count;

  KindCounts traced{};
  std::istringstream lines(ReadHostFile(trace));
  std::string line;
  bool between = false;
  while (std::getline(lines, line)) {
    if (line.find(kBeginMark) != std::string::npos) {
      between = true;
      continue;
    }
    if (line.find(kEndMark) != std::string::npos) break;
    if (!between) continue;
    if (const std::optional<DoorCall> kind = KindOf(line)) ++traced[static_cast<size_t>(*kind)];
  }
  ASSERT_TRUE(between) << "the trace holds the marks";
  for (size_t k = 0; k < kDoorCallKinds; ++k) {
    const DoorCall kind = static_cast<DoorCall>(k);
    EXPECT_EQ(traced[k], atTheSeam[k]) << DoorCallName(kind) << ": the host saw calls that passed no door";
  }
  // The runs and the hand-over make every kind of call but fdatasync.
  for (const DoorCall kind : {DoorCall::Open, DoorCall::Read, DoorCall::Write, DoorCall::Pwrite, DoorCall::Fsync,
                              DoorCall::Fstat, DoorCall::Stat, DoorCall::Close, DoorCall::ReadDir, DoorCall::Rename,
                              DoorCall::Unlink, DoorCall::Truncate, DoorCall::Lock, DoorCall::Lease}) {
    EXPECT_GT(atTheSeam[static_cast<size_t>(kind)], 0u) << DoorCallName(kind) << " is covered";
  }
}

}  // namespace
}  // namespace orvatrix
