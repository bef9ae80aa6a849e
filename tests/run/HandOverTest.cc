// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over: replies and closed logs appear as the BBS's import file whole and
// at once, never twice, whatever moment a hand-over was killed at.
#include "run/HandOver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/StateFiles.h"
#include "run/Recovery.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using testing::Crlf;
using testing::Scratch;

constexpr std::chrono::milliseconds kShortWait(300);

std::string Message(const std::string& call, const std::string& subject) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "/EX"});
}

int HandOverIn(Scratch& scratch, const std::string& file, const std::string& commandLine = "") {
  scratch.ConsoleOutput.clear();
  scratch.ConsoleErrors.clear();
  return HandOver(file, commandLine, scratch.TheDoor(), kShortWait);
}

// A server after one run: its replies and its closed request log.
struct Served {
  std::string Replies;
  std::string Log;
};

Served ServeOnce(Scratch& scratch, const std::string& messages) {
  scratch.Write("REQFIL.IN", messages);
  EXPECT_EQ(scratch.Run(), kExitRegular);
  return {scratch.Read("REQFIL.OUT"), scratch.Read("ORVA.LOG")};
}

TEST(HandOver, RepliesThenTheClosedLogAppearAsTheFileAndTheNextRunStartsAfresh) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.MakeDirectory("outbox");
  const Served first = ServeOnce(scratch, Message("A", "ONE"));
  ASSERT_EQ(first.Log.substr(first.Log.size() - 5), "/EX\r\n");

  ASSERT_EQ(HandOverIn(scratch, "outbox/REQFIL.IMP"), kExitRegular) << scratch.ConsoleErrors;
  EXPECT_EQ(scratch.ConsoleErrors, "");
  EXPECT_EQ(scratch.Read("outbox/REQFIL.IMP"), first.Replies + first.Log);
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
  EXPECT_FALSE(scratch.Exists("ORVA.LOG"));
  EXPECT_EQ(scratch.List("outbox"), std::vector<std::string>{"REQFIL.IMP"}) << "no copy is left beside the file";
  for (const std::string& name : scratch.List()) EXPECT_EQ(name.find(".handing"), std::string::npos) << name;

  // The next run's log is a message of its own, header lines first.
  const Served second = ServeOnce(scratch, Message("B", "TWO"));
  EXPECT_EQ(second.Log.rfind("SP N0BBS < REQFIL\r\nORVA log >12-31-1994 23:59:59\r\n\r\n", 0), 0u) << second.Log;
  EXPECT_EQ(second.Replies.find("ONE"), std::string::npos);

  // Not taken yet: nothing moves, one line says so.
  ASSERT_EQ(HandOverIn(scratch, "outbox/REQFIL.IMP"), kExitRegular);
  EXPECT_EQ(scratch.ConsoleOutput,
            "orvatrix: outbox/REQFIL.IMP is still there (the BBS has not taken the last hand-over); nothing moved\n");
  EXPECT_EQ(scratch.Read("outbox/REQFIL.IMP"), first.Replies + first.Log);
  EXPECT_EQ(scratch.Read("REQFIL.OUT"), second.Replies);

  fs::remove(scratch.Root() + "/outbox/REQFIL.IMP");  // the BBS imports it
  ASSERT_EQ(HandOverIn(scratch, "outbox/REQFIL.IMP"), kExitRegular);
  EXPECT_EQ(scratch.Read("outbox/REQFIL.IMP"), second.Replies + second.Log);

  fs::remove(scratch.Root() + "/outbox/REQFIL.IMP");
  ASSERT_EQ(HandOverIn(scratch, "outbox/REQFIL.IMP"), kExitRegular);
  EXPECT_FALSE(scratch.Exists("outbox/REQFIL.IMP")) << "nothing to hand over makes no file";
  EXPECT_EQ(scratch.ConsoleOutput + scratch.ConsoleErrors, "");
}

TEST(HandOver, OpenLogsHeldRepliesAndOtherServersStay) {
  Scratch scratch;
  testing::SetupSpec setup;
  setup.ServerDir = "SERVER\\";
  scratch.WriteSetup(setup);
  scratch.MakeDirectory("SERVER");
  scratch.Write("REQFIL.OUT", Message("N0CALL", "REPLY"));
  const std::string openLog = Crlf({"SP N0BBS < REQFIL", "ORVA log >12-31-1994 23:59:59", "", "entry"});
  scratch.Write("SERVER/ORVA.LOG", openLog);
  const std::string closedInput = Crlf({"SP N0BBS < N0BBS", "INPUT log >12-31-1994 23:59:59", "", "x", "/EX"});
  scratch.Write("SERVER/INPUT.TXT", closedInput);
  scratch.Write("2000.OUT", Message("HELD", "REPLY"));
  scratch.Write("OTHER.OUT", Message("OTHER", "REPLY"));

  ASSERT_EQ(HandOverIn(scratch, "REQFIL.IMP"), kExitRegular);
  EXPECT_EQ(scratch.Read("REQFIL.IMP"), Message("N0CALL", "REPLY") + closedInput);
  EXPECT_EQ(scratch.Read("SERVER/ORVA.LOG"), openLog) << "a log a run has not closed is no whole message";
  EXPECT_FALSE(scratch.Exists("SERVER/INPUT.TXT"));
  EXPECT_EQ(scratch.Read("2000.OUT"), Message("HELD", "REPLY"));
  EXPECT_EQ(scratch.Read("OTHER.OUT"), Message("OTHER", "REPLY"));

  ASSERT_EQ(HandOverIn(scratch, "OTHER.IMP", "/XOTHER"), kExitRegular);
  EXPECT_EQ(scratch.Read("OTHER.IMP"), Message("OTHER", "REPLY"));
}

TEST(HandOver, ARunThatHoldsTheLockOrAKilledRunsClaimLeavesEverything) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.OUT", Message("A", "REPLY"));
  {
    FileLock run;
    ASSERT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
    const auto before = scratch.List();
    EXPECT_EQ(HandOverIn(scratch, "REQFIL.IMP"), kExitServerBusy);
    EXPECT_EQ(scratch.List(), before);
    EXPECT_EQ(scratch.ConsoleErrors, "orvatrix: another run is serving REQFIL; nothing handed over, try again later\n");
  }
  // A run killed inside its reply to B: the claim, a torn reply, its journal.
  scratch.Write(".REQFIL.IN.work", Message("B", "WAITING"));
  JournalRecord record;
  record.OutputLength = Message("A", "REPLY").size();
  scratch.Write(".REQFIL.journal", FormatJournalRecord(record));
  scratch.Write("REQFIL.OUT", Message("A", "REPLY") + "SP B < REQFIL\r\nAccep");
  const auto before = scratch.List();
  EXPECT_EQ(HandOverIn(scratch, "REQFIL.IMP"), kExitServerBusy);
  EXPECT_EQ(scratch.List(), before) << "the next run cuts the outputs back to its journal first";
  EXPECT_EQ(scratch.ConsoleErrors,
            "orvatrix: a killed run of REQFIL left a reply for the next run to cut back; nothing handed over\n");

  ASSERT_EQ(scratch.Run(), kExitRegular);
  ASSERT_EQ(HandOverIn(scratch, "REQFIL.IMP"), kExitRegular) << scratch.ConsoleErrors << scratch.ConsoleOutput;
  const std::string file = scratch.Read("REQFIL.IMP");
  EXPECT_EQ(file.find(Message("A", "REPLY")), 0u) << file;
  EXPECT_NE(file.find("\r\nSP B < REQFIL\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("Accep\r\n"), std::string::npos) << "the torn reply went";
}

TEST(HandOver, TheLockIsWaitedForWhileARunEndsSoon) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.OUT", Message("A", "REPLY"));
  auto run = std::make_unique<FileLock>();
  ASSERT_TRUE(run->TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
  std::thread ending([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    run.reset();
  });
  EXPECT_EQ(HandOver("REQFIL.IMP", "", scratch.TheDoor(), std::chrono::seconds(5)), kExitRegular);
  ending.join();
  EXPECT_EQ(scratch.Read("REQFIL.IMP"), Message("A", "REPLY"));
}

// What a hand-over killed at each moment leaves, and that the next one then puts
// every message into the file exactly once.
TEST(HandOver, AKilledHandOverIsFinishedByTheNextExactlyOnce) {
  const std::string replies = Message("A", "REPLY");
  const std::string log = Crlf({"SP N0BBS < REQFIL", "ORVA log >12-31-1994 23:59:59", "", "entry", "/EX"});
  const std::string later = Message("B", "LATER");  // a run's reply after the kill
  struct Case {
    const char* Moment;
    std::function<void(Scratch&)> Leave;
    // What the BBS has imported after the first hand-over that follows, and in
    // the end.
    std::string First, Final;
  };
  const std::string journal = "ORVATRIX-HANDOVER-1\nREQFIL.IMP\n.REQFIL.IMP.part\n";
  auto copyAndJournal = [&](Scratch& s, const std::string& stamp) {
    s.Write(".REQFIL.OUT.handing", replies);
    s.Write(".ORVA.LOG.handing", log);
    s.Write(".REQFIL.IMP.part", replies + log);
    s.Write(".REQFIL.handover", journal + (stamp.empty() ? FileNameStamp(s.TheDoor(), ".REQFIL.IMP.part") : stamp) + "\nEND\n");
  };
  auto link = [](Scratch& s) {
    fs::create_hard_link(s.Root() + "/.REQFIL.IMP.part", s.Root() + "/REQFIL.IMP");
  };
  const std::vector<Case> cases = {
      {"after the replies were taken, before the log",
       [&](Scratch& s) {
         s.Write(".REQFIL.OUT.handing", replies);
         s.Write("ORVA.LOG", log);
       },
       replies, replies + later + log},
      {"while the copy was written",
       [&](Scratch& s) {
         s.Write(".REQFIL.OUT.handing", replies);
         s.Write(".ORVA.LOG.handing", log);
         s.Write(".REQFIL.IMP.part", replies.substr(0, 10));
       },
       replies + log, replies + log + later},
      {"while the journal was written",
       [&](Scratch& s) {
         copyAndJournal(s, "");
         s.Write(".REQFIL.handover", journal.substr(0, 30));
       },
       replies + log, replies + log + later},
      {"before the rename", [&](Scratch& s) { copyAndJournal(s, ""); }, replies + log, replies + log + later},
      {"after the rename, the file not yet taken",
       [&](Scratch& s) {
         copyAndJournal(s, "");
         fs::rename(s.Root() + "/.REQFIL.IMP.part", s.Root() + "/REQFIL.IMP");
       },
       replies + log, replies + log + later},
      {"after the rename, the file taken since",
       [&](Scratch& s) {
         copyAndJournal(s, "");
         fs::rename(s.Root() + "/.REQFIL.IMP.part", s.Root() + "/imported");
       },
       replies + log + later, replies + log + later},
      {"after a link in place of the rename, the file not yet taken",
       [&](Scratch& s) {
         copyAndJournal(s, "");
         link(s);
       },
       replies + log, replies + log + later},
      // The copy's change time moved on when the BBS removed the linked name.
      {"after a link in place of the rename, the file taken since",
       [&](Scratch& s) {
         s.Write(".REQFIL.IMP.part", "");
         const std::string stamp = FileNameStamp(s.TheDoor(), ".REQFIL.IMP.part");
         copyAndJournal(s, stamp.substr(0, stamp.rfind(':')) + ":0.0");
         link(s);
         fs::rename(s.Root() + "/REQFIL.IMP", s.Root() + "/imported");
       },
       replies + log + later, replies + log + later},
      {"after the taken files went, before the journal",
       [&](Scratch& s) {
         s.Write(".REQFIL.handover", journal + "1:1:1.1\nEND\n");
         s.Write("REQFIL.IMP", replies + log);
       },
       replies + log, replies + log + later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Moment);
    Scratch scratch;
    scratch.WriteSetup({});
    c.Leave(scratch);
    std::string imported = scratch.Exists("imported") ? scratch.Read("imported") : "";
    fs::remove(scratch.Root() + "/imported");
    scratch.Write("REQFIL.OUT", later);  // a run served on before the next hand-over
    auto take = [&] {
      ASSERT_EQ(HandOverIn(scratch, "REQFIL.IMP"), kExitRegular) << scratch.ConsoleErrors;
      if (scratch.Exists("REQFIL.IMP")) imported += scratch.Read("REQFIL.IMP");
      fs::remove(scratch.Root() + "/REQFIL.IMP");
    };
    take();
    EXPECT_EQ(imported, c.First);
    take();
    take();
    EXPECT_EQ(imported, c.Final);
    EXPECT_EQ(scratch.List(), (std::vector<std::string>{".REQFIL.lock", "ORVACONF.CFG"})) << "nothing else is left";
  }
}

TEST(HandOver, TheFileMayBeOnAnotherFileSystem) {
  struct stat here, shm;
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
  Scratch scratch;
  ASSERT_EQ(::stat(scratch.Root().c_str(), &here), 0);
  if (here.st_dev == shm.st_dev) GTEST_SKIP() << "/dev/shm is on the scratch's file system";
  scratch.WriteSetup({});
  scratch.Write("REQFIL.OUT", Message("A", "REPLY"));
  const fs::path outbox = fs::path("/dev/shm") / ("orvatrix-outbox-" + std::to_string(::getpid()));
  fs::create_directories(outbox);
  const std::string file = (outbox / "REQFIL.IMP").string();
  EXPECT_EQ(HandOverIn(scratch, file), kExitRegular) << scratch.ConsoleErrors;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Message("A", "REPLY"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outbox), {}), 1);
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
  fs::remove_all(outbox);
}

}  // namespace
}  // namespace orvatrix
