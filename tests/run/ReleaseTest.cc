// SPDX-License-Identifier: GPL-3.0-or-later
// orvatrix --release: held replies go to the end of the output file under the
// server's lock, whole and once; never beside a claim whose next run would cut
// them back; after a live run, not during it; never as root in another user's
// directory or over another user's files.
#include "run/Release.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/StateFiles.h"
#include "run/HandOver.h"
#include "run/Recovery.h"
#include "state/ExitStatus.h"
#include "support/BbsUser.h"
#include "support/MixedBbs.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using testing::Crlf;
using testing::Scratch;

constexpr auto kNoWait = std::chrono::milliseconds(0);

std::string Reply(const std::string& address, const std::string& subject) {
  return Crlf({"SP " + address + " < REQFIL", subject, "", "text", "/EX"});
}

// Every file of the scratch directory, hidden ones included, with its bytes.
std::map<std::string, std::string> Snapshot(const Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.Root())) {
    const std::string name = fs::relative(entry.path(), scratch.Root()).string();
    if (entry.is_regular_file()) files[name] = scratch.Read(name);
  }
  return files;
}

TEST(Release, PutsHeldRepliesAtTheEndOfTheOutputFileOnce) {
  const std::string out = Reply("N0CALL", "W");
  const std::string held2000 = Reply("K1HLD@HELD", "Accepted > W") + Reply("K2HLD@HELD", "Accepted > W");
  const std::string held1500 = Reply("K3HLD@HELD", "Split # 2 > D1 A.TXT");
  struct Case {
    const char* what;
    std::map<std::string, std::string> before;
    std::string partSize;
    const char* server;
    std::map<std::string, std::string> after;  // the visible files afterwards
    std::string said;
  };
  const std::vector<Case> cases = {
      {"one hold file by its part size",
       {{"REQFIL.OUT", out}, {"2000.OUT", held2000}, {"1500.OUT", held1500}},
       "2000",
       "",
       {{"REQFIL.OUT", out + held2000}, {"1500.OUT", held1500}},
       "orvatrix: released 2000.OUT into REQFIL.OUT: 2 messages to K1HLD@HELD, K2HLD@HELD; the next hand-over gives "
       "them to the BBS\n"},
      {"every hold file, in the order of their names",
       {{"REQFIL.OUT", out}, {"2000.OUT", held2000}, {"1500.OUT", held1500}},
       "all",
       "",
       {{"REQFIL.OUT", out + held1500 + held2000}},
       "orvatrix: released 1500.OUT into REQFIL.OUT: 1 message to K3HLD@HELD; the next hand-over gives them to the "
       "BBS\n"
       "orvatrix: released 2000.OUT into REQFIL.OUT: 2 messages to K1HLD@HELD, K2HLD@HELD; the next hand-over gives "
       "them to the BBS\n"},
      {"no value is every hold file",
       {{"2000.OUT", held2000}, {"NOTES.OUT", "not held"}},
       "",
       "",
       {{"REQFIL.OUT", held2000}, {"NOTES.OUT", "not held"}},
       "orvatrix: released 2000.OUT into REQFIL.OUT: 2 messages to K1HLD@HELD, K2HLD@HELD; the next hand-over gives "
       "them to the BBS\n"},
      {"an output file in lower case keeps its name",
       {{"reqfil.out", out}, {"2000.out", held2000}},
       "2000",
       "",
       {{"reqfil.out", out + held2000}},
       "orvatrix: released 2000.OUT into REQFIL.OUT: 2 messages to K1HLD@HELD, K2HLD@HELD; the next hand-over gives "
       "them to the BBS\n"},
      {"another server",
       {{"ITEMS.OUT", out}, {"REQFIL.OUT", "another server's"}, {"2000.OUT", held2000}},
       "2000",
       "/XITEMS",
       {{"ITEMS.OUT", out + held2000}, {"REQFIL.OUT", "another server's"}},
       "orvatrix: released 2000.OUT into ITEMS.OUT: 2 messages to K1HLD@HELD, K2HLD@HELD; the next hand-over gives "
       "them to the BBS\n"},
      {"a part size with no hold file",
       {{"REQFIL.OUT", out}, {"2000.OUT", held2000}},
       "1500",
       "",
       {{"REQFIL.OUT", out}, {"2000.OUT", held2000}},
       "orvatrix: no 1500.OUT here; nothing released\n"},
      {"nothing held",
       {{"REQFIL.OUT", out}},
       "all",
       "",
       {{"REQFIL.OUT", out}},
       "orvatrix: no held replies here; nothing released\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    for (const auto& [name, text] : c.before) scratch.Write(name, text);
    EXPECT_EQ(Release(c.partSize, c.server, scratch.TheDoor(), kNoWait), kExitRegular) << c.what;
    std::map<std::string, std::string> after;
    for (const auto& [name, text] : Snapshot(scratch)) {
      if (name[0] != '.') after[name] = text;
      // The lock stays, as after every run; nothing else hidden does.
      if (name[0] == '.') {
        EXPECT_TRUE(name.ends_with(".lock")) << c.what << ": " << name;
      }
    }
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(scratch.ConsoleOutput, c.said) << c.what;
    EXPECT_EQ(scratch.ConsoleErrors, "") << c.what;
  }
}

// A run killed in the middle of a held reply leaves its claim: the next run
// cuts the output and the hold file back to its journal, so a release then
// would lose what it put in the output file. It refuses; after that run it
// releases every held reply once, as if no run had been killed.
TEST(Release, BesideAWaitingClaimRefusesAndLosesNothing) {
  const std::string more = Crlf({"SP REQFIL < K0NEW ", "W HAM", "R:941231/2359Z @:HELD.#NEENG.MA.USA.NA", "", "/EX",
                                 "SP REQFIL < K0OLD ", "W", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "/EX"});
  std::map<std::string, std::string> expected;
  {
    Scratch scratch;
    testing::PrepareMixedBbs(scratch.Root());
    ASSERT_EQ(scratch.Run(), kExitRegular);
    scratch.Write("REQFIL.IN", more);
    ASSERT_EQ(scratch.Run(), kExitRegular);
    ASSERT_EQ(Release("all", "", scratch.TheDoor(), kNoWait), kExitRegular);
    expected = testing::BbsFiles(scratch.Root());
  }
  int claims = 0;
  for (uint64_t nth = 1;; ++nth) {
    const std::string where = "the run died at its write #" + std::to_string(nth);
    Scratch scratch;
    testing::PrepareMixedBbs(scratch.Root());
    ASSERT_EQ(scratch.Run(), kExitRegular);
    scratch.Write("REQFIL.IN", more);
    if (testing::RunDyingAt(scratch, "", DoorCall::Write, nth, true) != kFaultSeamCrashStatus) break;
    // The first writes make the logs, before the request file is claimed.
    if (!scratch.Exists(".REQFIL.IN.work")) continue;
    ++claims;
    const auto before = Snapshot(scratch);
    EXPECT_EQ(Release("all", "", scratch.TheDoor(), kNoWait), kExitServerBusy) << where;
    EXPECT_EQ(scratch.ConsoleErrors,
              "orvatrix: a run of REQFIL left its claim for the next run (killed, or waiting for the BBS to finish a "
              "message), which cuts REQFIL.OUT back to where that run was: nothing released; release after the next "
              "run\n")
        << where;
    EXPECT_EQ(Snapshot(scratch), before) << where << ": nothing moved";
    ASSERT_EQ(scratch.Run(), kExitRegular) << where;
    ASSERT_EQ(Release("all", "", scratch.TheDoor(), kNoWait), kExitRegular) << where;
    EXPECT_EQ(testing::FirstDifference(expected, testing::BbsFiles(scratch.Root())), "") << where;
  }
  EXPECT_GE(claims, 3) << "runs killed with their claim waiting";
}

// While a run holds the server's lock the release waits for it; a release that
// holds the lock makes a run end untouched, for the next run to serve.
TEST(Release, BesideALiveRunWaitsForTheLock) {
  Scratch scratch;
  scratch.Write("REQFIL.OUT", Reply("N0CALL", "W"));
  scratch.Write("2000.OUT", Reply("K1HLD@HELD", "W"));
  FileLock run;
  ASSERT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
  const auto before = Snapshot(scratch);
  EXPECT_EQ(Release("2000", "", scratch.TheDoor(), std::chrono::milliseconds(250)), kExitServerBusy);
  EXPECT_EQ(scratch.ConsoleErrors, "orvatrix: another run is serving REQFIL; nothing released, try again later\n");
  EXPECT_EQ(Snapshot(scratch), before);

  std::thread ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.Release();
  });
  EXPECT_EQ(Release("2000", "", scratch.TheDoor(), std::chrono::seconds(20)), kExitRegular)
      << "the release goes on once the run has ended";
  ends.join();
  EXPECT_EQ(scratch.Read("REQFIL.OUT"), Reply("N0CALL", "W") + Reply("K1HLD@HELD", "W"));
  EXPECT_FALSE(scratch.Exists("2000.OUT"));
}

// Runs and releases started together as processes, batch after batch, as a
// sysop's release meets the BBS's runs: every reply reaches the output file
// once, whole, whichever takes the lock first.
TEST(Release, RunsAndReleasesTogetherAnswerEveryRequestOnce) {
  if (testing::BbsUserCannotRunIt()) GTEST_SKIP() << "uid 65534 cannot run the build here";
  const int kBatches = 8, kPerBatch = 40;
  auto prepare = [](const fs::path& dir) {
    fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
    fs::remove(dir / "REQFIL.IN");
    const std::string part = testing::ReadHostFile(dir / "ORVAPART.CFG");
    std::ofstream(dir / "ORVAPART.CFG", std::ios::binary) << "HOLD. 2000 HOLD\r\n" + part;
    testing::GiveToBbsUser(dir);
  };
  auto append = [](const fs::path& dir, int batch) {
    std::ofstream(dir / "REQFIL.IN", std::ios::binary | std::ios::app)
        << testing::RequestMessages(batch * kPerBatch, kPerBatch, true);
    testing::GiveToBbsUser(dir / "REQFIL.IN");
  };
  Scratch scratch;
  ::chmod(scratch.Root().c_str(), 0755);
  const uid_t user = testing::AsRoot() ? testing::kBbsUser : static_cast<uid_t>(-1);
  const fs::path alone = fs::path(scratch.Root()) / "alone";
  const fs::path together = fs::path(scratch.Root()) / "together";
  prepare(alone);
  prepare(together);
  for (int batch = 0; batch < kBatches; ++batch) {
    append(alone, batch);
    ASSERT_EQ(testing::WaitFor(testing::StartProgram(alone, {}, nullptr, user)), 0);
    ASSERT_EQ(testing::WaitFor(testing::StartProgram(alone, {"--release"}, nullptr, user)), 0);
  }
  int runsBusy = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    append(together, batch);
    const pid_t run = testing::StartProgram(together, {}, nullptr, user);
    const pid_t release = testing::StartProgram(together, {"--release"}, nullptr, user);
    const int runStatus = testing::WaitFor(run);
    ASSERT_TRUE(WIFEXITED(runStatus));
    ASSERT_TRUE(WEXITSTATUS(runStatus) == kExitRegular || WEXITSTATUS(runStatus) == kExitServerBusy);
    if (WEXITSTATUS(runStatus) == kExitServerBusy) ++runsBusy;
    ASSERT_EQ(testing::WaitFor(release), 0);
  }
  ASSERT_EQ(testing::WaitFor(testing::StartProgram(together, {}, nullptr, user)), 0);
  ASSERT_EQ(testing::WaitFor(testing::StartProgram(together, {"--release"}, nullptr, user)), 0);
  EXPECT_FALSE(fs::exists(together / "2000.OUT"));
  // Dates differ from run to run; the calls, subjects and texts do not.
  auto messages = [](const fs::path& dir) {
    auto byCall = testing::MessagesByCall(testing::WithoutDigits(testing::ReadHostFile(dir / "REQFIL.OUT")));
    for (auto& [call, list] : byCall) std::sort(list.begin(), list.end());
    return byCall;
  };
  const auto expected = messages(alone);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kBatches * kPerBatch));
  EXPECT_EQ(expected.count("<torn>"), 0u);
  EXPECT_EQ(messages(together), expected);
  std::printf("runs that found a release holding the server: %d of %d\n", runsBusy, kBatches);
}

// Root in the BBS user's directory refuses as for every command; so does any
// user over files of another user, naming the command to run as that user; the
// directory's owner releases, and the output file stays the owner's.
TEST(Release, RefusesAsRootInAnotherUsersDirectoryAndOverAnotherUsersFiles) {
  if (!testing::AsRoot()) GTEST_SKIP() << "needs root";
  if (testing::BbsUserCannotRunIt()) GTEST_SKIP() << "uid 65534 cannot run the build here";
  Scratch scratch;
  ::chmod(scratch.Root().c_str(), 0755);
  const fs::path dir = fs::path(scratch.Root()) / "bbs";
  fs::create_directory(dir);
  std::ofstream(dir / "REQFIL.OUT", std::ios::binary) << Reply("N0CALL", "W");
  std::ofstream(dir / "2000.OUT", std::ios::binary) << Reply("K1HLD@HELD", "W");
  testing::GiveToBbsUser(dir);
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = testing::ReadHostFile(entry);
    return files;
  };
  const auto before = snapshot();
  const fs::path said = fs::path(scratch.Root()) / "said";
  int status = testing::WaitFor(testing::StartProgram(dir, {"--release", "2000"}, &said));
  EXPECT_EQ(WEXITSTATUS(status), kExitWrongUser);
  const std::string name = UserNameText(scratch.TheDoor(), testing::kBbsUser);
  EXPECT_EQ(testing::ReadHostFile(said), "orvatrix: this directory belongs to " + name +
                                             ", not to root: run it as that user, for example sudo -u " + name +
                                             " orvatrix --release 2000\n");
  EXPECT_EQ(snapshot(), before) << "nothing is taken or made";

  // Root's own directory, the files still another user's.
  ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
  status = testing::WaitFor(testing::StartProgram(dir, {"--release", "2000"}, &said));
  EXPECT_EQ(WEXITSTATUS(status), kExitWrongUser);
  EXPECT_NE(testing::ReadHostFile(said).find(
                "orvatrix: REQFIL.OUT belongs to " + name + ", not to this user: release as that user, for example "
                "sudo -u " + name + " orvatrix --release 2000"),
            std::string::npos)
      << testing::ReadHostFile(said);
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(::chown(dir.c_str(), testing::kBbsUser, testing::kBbsUser), 0);
  status = testing::WaitFor(testing::StartProgram(dir, {"--release", "2000"}, &said, testing::kBbsUser));
  EXPECT_EQ(WEXITSTATUS(status), kExitRegular) << testing::ReadHostFile(said);
  EXPECT_EQ(testing::ReadHostFile(dir / "REQFIL.OUT"), Reply("N0CALL", "W") + Reply("K1HLD@HELD", "W"));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "REQFIL.OUT").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, testing::kBbsUser) << "the output file stays the owner's";
}

// The messages of an import file, each whole, sorted; a torn tail as one more.
std::vector<std::string> SortedMessages(const std::string& text) {
  std::vector<std::string> messages;
  std::string message;
  for (const std::string& line : testing::SplitCrlf(text)) {
    message += line + "\r\n";
    if (line != "/EX") continue;
    messages.push_back(message);
    message.clear();
  }
  if (!message.empty()) messages.push_back("<torn> " + message);
  std::sort(messages.begin(), messages.end());
  return messages;
}

// Releases that die at every writing call in turn, with a run between the
// killed release and the next that holds one more reply and writes another to
// the output file: the output file gets every reply once and whole, and no
// held or taken file is left.
TEST(CrashLoop, AReleaseDyingAtEveryStepPutsEveryHeldMessageInTheOutputOnce) {
  const std::string another =
      Crlf({"SP REQFIL < K0NEW ", "W HAM", "R:941231/2359Z @:HELD.#NEENG.MA.USA.NA", "", "/EX", "SP REQFIL < K0OLD ",
            "W", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "/EX"});
  auto finish = [&](Scratch& scratch, const std::string& where) {
    scratch.Write("REQFIL.IN", another);
    EXPECT_EQ(scratch.Run(), kExitRegular) << where;
    EXPECT_EQ(Release("all", "", scratch.TheDoor(), kNoWait), kExitRegular) << where;
    std::map<std::string, std::string> files = testing::BbsFiles(scratch.Root());
    const std::vector<std::string> output = SortedMessages(files["REQFIL.OUT"]);
    files.erase("REQFIL.OUT");
    return std::make_pair(output, files);
  };
  std::pair<std::vector<std::string>, std::map<std::string, std::string>> expected;
  {
    Scratch scratch;
    testing::PrepareMixedBbs(scratch.Root());
    ASSERT_EQ(scratch.Run(), kExitRegular);
    ASSERT_TRUE(scratch.Exists("1500.OUT"));
    ASSERT_EQ(Release("all", "", scratch.TheDoor(), kNoWait), kExitRegular);
    expected = finish(scratch, "undisturbed");
  }
  int points = 0;
  for (const testing::CrashKind& crash : testing::kCrashKinds) {
    for (uint64_t nth = 1;; ++nth) {
      const std::string where = std::string("release died at ") + crash.name + " #" + std::to_string(nth);
      Scratch scratch;
      testing::PrepareMixedBbs(scratch.Root());
      ASSERT_EQ(scratch.Run(), kExitRegular) << where;
      const int died = testing::DyingAt(
          scratch.Seam, crash.kind, nth, [&] { return Release("all", "", scratch.TheDoor(), kNoWait); }, crash.torn);
      const auto got = finish(scratch, where);
      EXPECT_EQ(got.first, expected.first) << where;
      EXPECT_EQ(testing::FirstDifference(expected.second, got.second), "") << where;
      for (const char* left : {".REQFIL.held", ".REQFIL.release", ".REQFIL.OUT.new", "1500.OUT"}) {
        EXPECT_FALSE(scratch.Exists(left)) << where << ": " << left;
      }
      if (died != kFaultSeamCrashStatus) {
        EXPECT_EQ(died, kExitRegular) << where;
        break;
      }
      ++points;
    }
  }
  EXPECT_GE(points, 6) << "a release makes writes, renames and unlinks to die at";
}

}  // namespace
}  // namespace orvatrix
