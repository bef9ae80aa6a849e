// The seam at the door: an armed call fails as the host would have failed it, or
// ends the process at once; everything else runs as without the seam.
#include "platform/FaultSeam.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "platform/StateFiles.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

int ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunError& failure) {
    return failure.Number();
  }
  return 0;
}

TEST(FaultSeam, TheArmedCallFailsWithItsErrnoAndOnlyThatCall) {
  struct Case {
    DoorCall kind;
    int osError;
    std::function<void()> call;
    int number;
    const char* what;
  };
  const Case cases[] = {
      {DoorCall::Open, EACCES, [] { CreateIfMissing("NEW.TXT"); }, kPermissionDenied, "open refused"},
      {DoorCall::Write, ENOSPC, [] { AppendToFile("OUT.TXT", "reply\r\n"); }, kDiskFull, "append on a full disk"},
      {DoorCall::Read, EIO, [] { ReadFileStart("IN.TXT", 100); }, kDeviceIoError, "read of a failing disk"},
      {DoorCall::Pwrite, ENOSPC, [] { OverwriteFileStart("IN.TXT", "X"); }, kDiskFull, "rewrite in place"},
      {DoorCall::Rename, EACCES, [] { RenameFile("IN.TXT", "IN.OLD"); }, kPermissionDenied, "rename refused"},
      {DoorCall::Unlink, EROFS, [] { DeleteFile("IN.TXT"); }, kPermissionDenied, "delete on a read-only disk"},
      {DoorCall::Truncate, EIO, [] { TruncateFile("IN.TXT", 1); }, kDeviceIoError, "cut back"},
      {DoorCall::Lock, ENOLCK, [] { FileLock lock; lock.TryAcquire(".LOCK"); }, kDeviceIoError, "lock"},
      {DoorCall::Journal, ENOSPC, [] { RecordFile record; record.Open(".J"); record.Write("r\n"); }, kDiskFull,
       "journal record"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("IN.TXT", "request\r\n");
    ResetFaultSeam();
    ArmFaultSeam(c.kind, 1, c.osError);
    EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;
    EXPECT_TRUE(FaultSeamFired()) << c.what;
    EXPECT_EQ(DoorCallCount(c.kind), 1u) << c.what;
    EXPECT_EQ(scratch.Read("IN.TXT"), "request\r\n") << c.what << ": the failed call changed nothing";
    EXPECT_EQ(ErrorNumberOf(c.call), 0) << c.what << ": the seam disarms once it has fired";
  }
  ResetFaultSeam();
}

TEST(FaultSeam, CountsEveryCallAndFiresAtTheNthOfItsKind) {
  Scratch scratch;
  ResetFaultSeam();
  AppendToFile("OUT.TXT", "one\r\n");
  AppendToFile("OUT.TXT", "two\r\n");
  EXPECT_EQ(DoorCallCount(DoorCall::Write), 2u);
  EXPECT_GE(DoorCallCount(DoorCall::Open), 2u);
  ArmFaultSeam(DoorCall::Write, 2, ENOSPC);
  AppendToFile("OUT.TXT", "three\r\n");
  EXPECT_FALSE(FaultSeamFired());
  EXPECT_EQ(ErrorNumberOf([] { AppendToFile("OUT.TXT", "four\r\n"); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "one\r\ntwo\r\nthree\r\n") << "the failed append is cut back whole";
  ResetFaultSeam();
  EXPECT_EQ(DoorCallCount(DoorCall::Write), 0u);
}

TEST(FaultSeam, AShortWriteWritesHalfAndTheNextCallFails) {
  Scratch scratch;
  scratch.Write("OUT.TXT", "earlier\r\n");
  ResetFaultSeam();
  ArmFaultSeam(DoorCall::Write, 1, ENOSPC, true);
  AppendFile file("OUT.TXT");
  file.Write("0123456789");
  EXPECT_EQ(ErrorNumberOf([&] { file.Flush(); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n01234") << "half of the bytes reached the file";
  EXPECT_EQ(DoorCallCount(DoorCall::Write), 2u);
  file.Abandon();
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n") << "abandoning cuts back what the opening wrote";

  ArmFaultSeam(DoorCall::Write, 1, ENOSPC, true);
  EXPECT_EQ(ErrorNumberOf([] { AppendToFile("OUT.TXT", "a whole record\r\n"); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n") << "an append is all of its bytes or none";
  ResetFaultSeam();
}

TEST(FaultSeam, AnArmedCrashEndsTheProcessWithoutFlushing) {
  Scratch scratch;
  const pid_t child = ::fork();
  if (child == 0) {
    ResetFaultSeam();
    ArmFaultSeam(DoorCall::Rename, 1, 0);
    AppendFile buffered("OUT.TXT");
    buffered.Write("never flushed");
    scratch.Write("A.TXT", "a");
    RenameFile("A.TXT", "B.TXT");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFaultSeamCrashStatus);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "") << "no destructor flushed the buffer";
  EXPECT_TRUE(scratch.Exists("A.TXT")) << "the rename did not happen";
}

// Every system call of the door that touches a file passes the seam on its line
// (or the line before, where a condition goes on), so that a door function added
// later is reached by the fault and crash loops too. The console, the host's
// warnings and the callbook's file (which plays a program outside this system)
// are not file doors.
TEST(FaultSeam, EveryFileCallOfTheDoorPassesTheSeam) {
  const std::regex call(
      R"(::(open|openat|read|pread|write|writev|pwrite|rename|renameat2|link|unlink|truncate|ftruncate|flock)\()"
      R"(|F_SETLEASE, F_(RD|WR)LCK)");
  const std::filesystem::path platform = std::filesystem::path(ORVATRIX_SOURCE_DIR) / "src/platform";
  int calls = 0;
  for (const auto& entry : std::filesystem::directory_iterator(platform)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".cc" || name == "Console.cc" || name == "Host.cc" || name == "Callbook.cc") {
      continue;
    }
    std::ifstream source(entry.path());
    std::string line, previous;
    for (int number = 1; std::getline(source, line); ++number, previous = line) {
      if (!std::regex_search(line, call) || line.find("//") < line.find("::")) continue;
      ++calls;
      EXPECT_TRUE(line.find("FailsHere(") != std::string::npos || previous.find("FailsHere(") != std::string::npos)
          << name << ":" << number << ": " << line
          << "\n  a door call passes the seam: FailsHere(DoorCall::<kind>) ? -1 : ::call(...), see FaultSeam.h";
    }
  }
  EXPECT_GT(calls, 10) << "the door's system calls were found";
}

}  // namespace
}  // namespace orvatrix
