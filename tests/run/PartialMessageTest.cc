// SPDX-License-Identifier: GPL-3.0-or-later
// Messages the BBS is still writing when a run claims the request file: a tail
// without its end line waits, with the claim, while the BBS holds the file open
// for writing, and is served whole by a later run; nothing written through the
// BBS's descriptor is retired unread. A tail no one writes is a cut file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "run/HandOver.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using namespace testing;

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// The BBS's export, written through a descriptor it holds.
class Writer {
 public:
  explicit Writer(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {}
  ~Writer() { Close(); }
  void Write(const std::string& text) const { ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size())); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

const std::string kWhole = Crlf({"SP REQFIL < K1A ", "HELLO", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "hi", "/EX"});
const std::string kPartial = Crlf({"SP REQFIL < K1X ", "GET D1 README.TXT", "R:941231/2359Z @:W2BBS.#NEENG.MA.USA.NA",
                                   "", "/EX"});

struct Cut {
  const char* What;
  size_t Length;  // of kPartial written before the run
  int StatusWhenNoOneWrites;
};
const Cut kCuts[] = {
    {"the header line only", std::string("SP REQFIL < K1X \r\n").size(), kExitErrorHandled},
    {"half a subject", std::string("SP REQFIL < K1X \r\nGET D1 REA").size(), kExitErrorHandled},
    {"half a routing line", std::string("SP REQFIL < K1X \r\nGET D1 README.TXT\r\nR:941231/2359Z @:W2B").size(),
     kExitRegular},
};

void PrepareServer(Scratch& scratch) {
  SetupSpec setup;
  setup.Databases = {{"D1", "FILES\\", "General files"}};
  scratch.WriteSetup(setup);
  scratch.Write("FILES/README.TXT", "hello\r\n");
}

TEST(PartialMessages, ATailTheBbsStillWritesWaitsAndIsServedWholeByALaterRun) {
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.What);
    Scratch scratch;
    PrepareServer(scratch);
    Writer bbs(scratch.Root() + "/REQFIL.IN");
    bbs.Write(kWhole + kPartial.substr(0, cut.Length));

    EXPECT_EQ(scratch.Run(), kExitRegular) << scratch.ConsoleErrors;
    EXPECT_FALSE(scratch.Exists("ERROR.LOG"));
    EXPECT_TRUE(scratch.Exists(".REQFIL.IN.work")) << "the claim stays";
    EXPECT_FALSE(scratch.Exists("REQFIL.OLD"));
    EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "SP K1A@"), 1u);
    EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "K1X"), 0u) << "the message being written is not answered";

    // The replies so far may be handed over while the claim waits.
    scratch.MakeDirectory("outbox");
    ASSERT_EQ(HandOver("outbox/REQFIL.IMP", "", scratch.TheDoor()), kExitRegular) << scratch.ConsoleErrors;
    const std::string handed = scratch.Read("outbox/REQFIL.IMP");
    EXPECT_EQ(Count(handed, "SP K1A@"), 1u);
    EXPECT_EQ(Count(handed, "K1A@W1BBS.#NEENG.MA.USA.NA HELLO ** Not recognized  **"), 1u);

    // A run while the BBS is still at it changes nothing.
    EXPECT_EQ(scratch.Run(), kExitRegular);
    EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));

    bbs.Write(kPartial.substr(cut.Length));
    bbs.Close();
    EXPECT_EQ(scratch.Run(), kExitRegular) << scratch.ConsoleErrors;
    const std::string output = scratch.Read("REQFIL.OUT");
    EXPECT_EQ(Count(output, "SP K1X@W2BBS.#NEENG.MA.USA.NA < REQFIL\r\nAccepted > D1 README.TXT"), 1u) << output;
    EXPECT_EQ(Count(output, "SP K1A@"), 0u) << "what was served is not served again";
    EXPECT_EQ(scratch.Read("REQFIL.OLD"), kWhole + kPartial);
    EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work"));
    EXPECT_FALSE(scratch.Exists("ERROR.LOG"));
  }
}

// A claim left waiting is a checkpoint: its replies handed over, then the power
// gone (what was not synced falls back), the next run answers only what is new.
TEST(PartialMessages, AWaitingClaimHandedOverBeforeAPowerCutIsNotAnsweredAgain) {
  const size_t half = kCuts[1].Length;
  for (const PowerCutModel model : kPowerCutModels) {
    SCOPED_TRACE(PowerCutModelName(model));
    Scratch scratch;
    PrepareServer(scratch);
    scratch.MakeDirectory("outbox");
    scratch.Power.StartTracking();
    Writer bbs(scratch.Root() + "/REQFIL.IN");
    bbs.Write(kWhole + kPartial.substr(0, half));
    ASSERT_EQ(scratch.Run(), kExitRegular) << scratch.ConsoleErrors;
    ASSERT_TRUE(scratch.Exists(".REQFIL.IN.work")) << "the claim waits";
    ASSERT_EQ(HandOver("outbox/REQFIL.IMP", "", scratch.TheDoor()), kExitRegular) << scratch.ConsoleErrors;
    // The BBS imports the file into its own store, synced, and deletes it.
    std::string imported = scratch.Read("outbox/REQFIL.IMP");
    fs::remove(fs::path(scratch.Root()) / "outbox/REQFIL.IMP");

    scratch.Power.Cut(model);
    scratch.Power.StartTracking();
    bbs.Write(kPartial.substr(half));
    bbs.Close();
    EXPECT_EQ(scratch.Run(), kExitRegular) << scratch.ConsoleErrors;
    ASSERT_EQ(HandOver("outbox/REQFIL.IMP", "", scratch.TheDoor()), kExitRegular) << scratch.ConsoleErrors;
    imported += scratch.Read("outbox/REQFIL.IMP");
    EXPECT_EQ(Count(imported, "SP K1A@"), 1u) << imported;
    EXPECT_EQ(Count(imported, "SP K1X@W2BBS.#NEENG.MA.USA.NA < REQFIL\r\nAccepted > D1 README.TXT"), 1u) << imported;
    EXPECT_EQ(Count(imported, "K1A@W1BBS.#NEENG.MA.USA.NA HELLO ** Not recognized  **"), 1u) << imported;
    EXPECT_EQ(Count(imported, "K1X@W2BBS.#NEENG.MA.USA.NA GET D1 README.TXT ** OK **"), 1u) << imported;
    EXPECT_EQ(scratch.Read("REQFIL.OLD"), kWhole + kPartial);
  }
}

TEST(PartialMessages, ATailNoOneWritesIsACutFileServedAtOnce) {
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.What);
    Scratch scratch;
    PrepareServer(scratch);
    scratch.Write("REQFIL.IN", kWhole + kPartial.substr(0, cut.Length));
    EXPECT_EQ(scratch.Run(), cut.StatusWhenNoOneWrites);
    EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
    EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work"));
    if (cut.StatusWhenNoOneWrites == kExitErrorHandled) {
      EXPECT_NE(scratch.Read("ERROR.LOG").find("Execution error # 62"), std::string::npos);
    }
  }
}

// Text the BBS writes into the claimed file through its descriptor after the run
// has read to the end is read before the file is retired.
TEST(PartialMessages, WhatTheBbsAppendsThroughItsDescriptorIsNeverRetiredUnread) {
  Scratch scratch;
  PrepareServer(scratch);
  Writer bbs(scratch.Root() + "/REQFIL.IN");
  bbs.Write(kWhole);
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_TRUE(scratch.Exists(".REQFIL.IN.work")) << "not retired while the BBS may write it";
  bbs.Write(kPartial);
  bbs.Close();
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(scratch.Read("REQFIL.OLD"), kWhole + kPartial);
  EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "SP K1X@W2BBS.#NEENG.MA.USA.NA < REQFIL\r\n"), 1u);
  EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "SP K1A@"), 1u);
}

// Where the host cannot tell whether the BBS writes the file (it belongs to
// another user), a tail waits until it has not changed for ten minutes.
TEST(PartialMessages, WhereTheHostCannotTellATailWaitsTenQuietMinutes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a request file of another user";
  if (!ProgramRunsAs(65534)) GTEST_SKIP() << "uid 65534 cannot run the build here";
  Scratch scratch;
  ::chmod(scratch.Root().c_str(), 0755);
  const fs::path dir = fs::path(scratch.Root()) / "bbs";
  fs::create_directories(dir / "FILES");
  SetupSpec setup;
  setup.Databases = {{"D1", "FILES\\", "General files"}};
  std::ofstream(dir / "ORVACONF.CFG", std::ios::binary) << SetupFileText(setup);
  std::ofstream(dir / "FILES/README.TXT", std::ios::binary) << "hello\r\n";
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  // The request file stays root's, as a BBS running as root writes it.
  std::ofstream(dir / "REQFIL.IN", std::ios::binary) << kWhole + kPartial.substr(0, kCuts[0].Length);
  const fs::path errors = fs::path(scratch.Root()) / "errors";
  EXPECT_EQ(WaitFor(StartProgram(dir, {}, &errors, 65534)), 0) << ReadHostFile(errors);
  EXPECT_TRUE(fs::exists(dir / ".REQFIL.IN.work")) << "a tail changed lately waits";
  EXPECT_EQ(Count(ReadHostFile(dir / "REQFIL.OUT"), "SP K1A@"), 1u);

  const timespec elevenMinutesAgo[2] = {{::time(nullptr) - 660, 0}, {::time(nullptr) - 660, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ".REQFIL.IN.work").c_str(), elevenMinutesAgo, 0), 0);
  EXPECT_EQ(WaitFor(StartProgram(dir, {}, &errors, 65534)), kExitErrorHandled << 8) << ReadHostFile(errors);
  EXPECT_NE(ReadHostFile(dir / "ERROR.LOG").find("Execution error # 62"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "REQFIL.OLD"));
  EXPECT_EQ(Count(ReadHostFile(dir / "REQFIL.OUT"), "SP K1A@"), 1u);
}

// The BBS writes its export line by line, each line in two writes, opening the
// request file by name for every message, while runs start one after another:
// every message is answered once, to the address it was written with.
TEST(PartialMessages, AnExportWrittenLineByLineWhileRunsStartLosesNothing) {
  const char* wanted = std::getenv("ORVATRIX_KILL_COUNT");
  const int messages = wanted ? 300 : 1000;
  Scratch scratch;
  const fs::path dir = fs::path(scratch.Root()) / "bbs";
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  fs::remove(dir / "REQFIL.IN");
  std::atomic<bool> done{false};
  std::thread bbs([&] {
    for (int i = 0; i < messages; ++i) {
      Writer out((dir / "REQFIL.IN").string());
      std::istringstream lines(RequestMessages(i, 1, false));
      std::string line;
      while (std::getline(lines, line)) {
        line += "\n";
        const size_t half = line.size() / 2;
        out.Write(line.substr(0, half));
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        out.Write(line.substr(half));
      }
    }
    done = true;
  });
  int runs = 0;
  while (!done) {
    ASSERT_EQ(WaitFor(StartProgram(dir)), 0);
    ++runs;
  }
  bbs.join();
  for (int round = 0; round < 5 && (fs::exists(dir / "REQFIL.IN") || fs::exists(dir / ".REQFIL.IN.work")); ++round) {
    ASSERT_EQ(WaitFor(StartProgram(dir)), 0);
  }
  EXPECT_FALSE(fs::exists(dir / "ERROR.LOG")) << ReadHostFile(dir / "ERROR.LOG");
  const std::string log = ReadHostFile(dir / "SERVER/ORVA.LOG");
  const std::string output = ReadHostFile(dir / "REQFIL.OUT");
  int lost = 0, doubled = 0, misaddressed = 0;
  std::set<std::string> calls;
  for (const auto& [call, replies] : MessagesByCall(output)) calls.insert(call);
  for (int i = 0; i < messages; ++i) {
    const std::string from = RequestMessages(i, 1, false).substr(std::string("SP REQFIL < ").size(), 5);
    const size_t entries = Count(log, "  " + from + "@W1BBS.#NEENG.MA.USA.NA ");
    if (entries == 0) ++lost;
    if (entries > 1) ++doubled;
  }
  for (const std::string& call : calls) {
    if (call.find("@W1BBS.#NEENG.MA.USA.NA") == std::string::npos) ++misaddressed;
  }
  std::printf("line-by-line export: %d messages, %d runs; lost %d, doubled %d, misaddressed %d\n", messages, runs,
              lost, doubled, misaddressed);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(misaddressed, 0);
  EXPECT_EQ(calls.size(), static_cast<size_t>(messages));
}

}  // namespace
}  // namespace orvatrix
