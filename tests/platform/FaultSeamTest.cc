// SPDX-License-Identifier: GPL-3.0-or-later
// The seam at the door: an armed call fails as the host would have failed it, or
// ends the process at once; everything else runs as without the seam.
#include "platform/FaultSeam.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/DosPath.h"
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
    std::function<void(Door&)> call;
    int number;
    const char* what;
  };
  const Case cases[] = {
      {DoorCall::Open, EACCES, [](Door& d) { CreateIfMissing(d, "NEW.TXT"); }, kPermissionDenied, "open refused"},
      {DoorCall::Write, ENOSPC, [](Door& d) { AppendToFile(d, "OUT.TXT", "reply\r\n"); }, kDiskFull,
       "append on a full disk"},
      {DoorCall::Read, EIO, [](Door& d) { ReadFileStart(d, "IN.TXT", 100); }, kDeviceIoError, "read of a failing disk"},
      {DoorCall::Pwrite, ENOSPC, [](Door& d) { OverwriteFileStart(d, "IN.TXT", "X"); }, kDiskFull, "rewrite in place"},
      {DoorCall::Rename, EACCES, [](Door& d) { RenameFile(d, "IN.TXT", "IN.OLD"); }, kPermissionDenied,
       "rename refused"},
      {DoorCall::Unlink, EROFS, [](Door& d) { DeleteFile(d, "IN.TXT"); }, kPermissionDenied,
       "delete on a read-only disk"},
      {DoorCall::Truncate, EIO, [](Door& d) { TruncateFile(d, "IN.TXT", 1); }, kDeviceIoError, "cut back"},
      {DoorCall::Lock, ENOLCK, [](Door& d) { FileLock lock; lock.TryAcquire(d, ".LOCK"); }, kDeviceIoError, "lock"},
      {DoorCall::Pwrite, ENOSPC, [](Door& d) { RecordFile record; record.Open(d, ".J"); record.Write("r\n"); },
       kDiskFull, "journal record"},
      {DoorCall::Fsync, EIO, [](Door& d) { SyncFile(d, "IN.TXT"); }, kDeviceIoError, "sync of a failing disk"},
      {DoorCall::Close, EIO, [](Door& d) { CreateIfMissing(d, "IN.TXT"); }, kDeviceIoError,
       "a close that reports a lost write"},
      {DoorCall::Fstat, EIO, [](Door& d) { ReadFileEnd(d, "IN.TXT", 4); }, kDeviceIoError, "length of an open file"},
      {DoorCall::Fstat, EIO, [](Door& d) { AppendFile out(d, "OUT.TXT"); out.FlushedLength(); }, kDeviceIoError,
       "length of an output held open"},
      {DoorCall::Stat, EIO, [](Door& d) { FileLength(d, "IN.TXT"); }, kDeviceIoError, "length by name"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("IN.TXT", "request\r\n");
    scratch.Seam.Reset();
    scratch.Seam.Arm(c.kind, 1, c.osError);
    EXPECT_EQ(ErrorNumberOf([&] { c.call(scratch.TheDoor()); }), c.number) << c.what;
    EXPECT_TRUE(scratch.Seam.Fired()) << c.what;
    EXPECT_EQ(scratch.Seam.Calls(c.kind), 1u) << c.what;
    EXPECT_EQ(scratch.Read("IN.TXT"), "request\r\n") << c.what << ": the failed call changed nothing";
    EXPECT_EQ(ErrorNumberOf([&] { c.call(scratch.TheDoor()); }), 0) << c.what << ": the seam disarms once it has fired";
  }
}

// A failing directory read ends the names, as a failing readdir does: a listing
// then has none, a DOS name is kept as given.
TEST(FaultSeam, AFailingDirectoryReadEndsTheNames) {
  Scratch scratch;
  scratch.Write("D/readme.txt", "x");
  scratch.Seam.Arm(DoorCall::ReadDir, 1, EIO);
  EXPECT_EQ(ListMatchingFiles(scratch.TheDoor(), "D\\*.*"), std::vector<std::string>{});
  EXPECT_EQ(scratch.Seam.Calls(DoorCall::ReadDir), 1u);
  scratch.Seam.Arm(DoorCall::ReadDir, 1, EIO);
  EXPECT_EQ(HostPath(scratch.TheDoor(), "D\\README.TXT"), "D/README.TXT");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "D\\README.TXT"), "D/readme.txt") << "the next read finds it";
}

TEST(FaultSeam, CountsEveryCallAndFiresAtTheNthOfItsKind) {
  Scratch scratch;
  scratch.Seam.Reset();
  AppendToFile(scratch.TheDoor(), "OUT.TXT", "one\r\n");
  AppendToFile(scratch.TheDoor(), "OUT.TXT", "two\r\n");
  EXPECT_EQ(scratch.Seam.Calls(DoorCall::Write), 2u);
  EXPECT_GE(scratch.Seam.Calls(DoorCall::Open), 2u);
  scratch.Seam.Arm(DoorCall::Write, 2, ENOSPC);
  AppendToFile(scratch.TheDoor(), "OUT.TXT", "three\r\n");
  EXPECT_FALSE(scratch.Seam.Fired());
  EXPECT_EQ(ErrorNumberOf([&] { AppendToFile(scratch.TheDoor(), "OUT.TXT", "four\r\n"); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "one\r\ntwo\r\nthree\r\n") << "the failed append is cut back whole";
  scratch.Seam.Reset();
  EXPECT_EQ(scratch.Seam.Calls(DoorCall::Write), 0u);
}

TEST(FaultSeam, AShortWriteWritesHalfAndTheNextCallFails) {
  Scratch scratch;
  scratch.Write("OUT.TXT", "earlier\r\n");
  scratch.Seam.Reset();
  scratch.Seam.Arm(DoorCall::Write, 1, ENOSPC, true);
  AppendFile file(scratch.TheDoor(), "OUT.TXT");
  file.Write("0123456789");
  EXPECT_EQ(ErrorNumberOf([&] { file.Flush(); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n01234") << "half of the bytes reached the file";
  EXPECT_EQ(scratch.Seam.Calls(DoorCall::Write), 2u);
  file.Abandon();
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n") << "abandoning cuts back what the opening wrote";

  scratch.Seam.Arm(DoorCall::Write, 1, ENOSPC, true);
  EXPECT_EQ(ErrorNumberOf([&] { AppendToFile(scratch.TheDoor(), "OUT.TXT", "a whole record\r\n"); }), kDiskFull);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "earlier\r\n") << "an append is all of its bytes or none";
  scratch.Seam.Reset();
}

TEST(FaultSeam, AnArmedCrashEndsTheProcessWithoutFlushing) {
  Scratch scratch;
  const pid_t child = ::fork();
  if (child == 0) {
    scratch.Seam.Reset();
    scratch.Seam.Arm(DoorCall::Rename, 1, 0);
    AppendFile buffered(scratch.TheDoor(), "OUT.TXT");
    buffered.Write("never flushed");
    scratch.Write("A.TXT", "a");
    RenameFile(scratch.TheDoor(), "A.TXT", "B.TXT");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFaultSeamCrashStatus);
  EXPECT_EQ(scratch.Read("OUT.TXT"), "") << "no destructor flushed the buffer";
  EXPECT_TRUE(scratch.Exists("A.TXT")) << "the rename did not happen";
}

// A file that takes megabytes lets the host start writing them back, once a
// megabyte; the hint is no write of its own, and a host that refuses it loses
// nothing.
TEST(FaultSeam, ALongWriteLetsTheHostStartItsWriteBackAndARefusedHintCostsNothing) {
  const std::string block(256 * 1024, 'x');
  for (const bool refused : {false, true}) {
    Scratch scratch;
    scratch.Seam.Reset();
    if (refused) scratch.Seam.Arm(DoorCall::WriteBack, 1, EIO);
    AppendFile out(scratch.TheDoor(), "OUT.TXT");
    for (int k = 0; k < 10; ++k) out.Write(block);
    out.Close();
    EXPECT_EQ(scratch.Seam.Calls(DoorCall::WriteBack), 2u) << "2.5 MB written";
    EXPECT_EQ(scratch.Seam.Fired(), refused);
    EXPECT_EQ(scratch.Read("OUT.TXT").size(), 10 * block.size()) << (refused ? "refused" : "taken");
  }
}

// The host is called from one place only: HostDoor.cc (and the console's own
// terminal calls in Console.cc), so that every file call of the system passes
// the door and any layer over it, the fault seam among them. A run compared
// with the host's own count of its calls is in DoorSeamTest.cc.
TEST(FaultSeam, NothingButTheHostDoorCallsTheHost) {
  const std::regex call(
      R"((^|[^\w.>])::(open|openat|read|pread|write|writev|pwrite|fsync|fdatasync|fstat|fstatat|stat|lstat|access|)"
      R"(rename|renameat2|link|unlink|truncate|ftruncate|close|opendir|readdir|getdents64|flock|fcntl|fopen|)"
      R"(sync_file_range)\()");
  const std::filesystem::path source = std::filesystem::path(ORVATRIX_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".cc" && entry.path().extension() != ".h") continue;
    ++files;
    if (name == "HostDoor.cc" || name == "Console.cc") continue;
    std::ifstream text(entry.path());
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
      if (line.find("//") < line.find("::")) continue;
      EXPECT_FALSE(std::regex_search(line, call))
          << std::filesystem::relative(entry.path(), source).string() << ":" << number << ": " << line
          << "\n  the host is reached through the Door (platform/Door.h) only";
    }
  }
  EXPECT_GT(files, 100) << "the sources were found";
}

}  // namespace
}  // namespace orvatrix
