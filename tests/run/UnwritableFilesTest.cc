// SPDX-License-Identifier: GPL-3.0-or-later
// Files and directories the BBS's user cannot write, as one run by hand with sudo
// leaves them: the run keeps every unanswered request (exit status 3, standard
// error naming the file) and serves each once the cause is gone. The program runs
// as a process; when the tests run as root it runs as an unprivileged user and
// the files are given to root, otherwise they are made read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "state/ExitStatus.h"
#include "support/BbsUser.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(UnwritableFiles, TheRequestsAreKeptUntilTheCauseIsGoneAndThenServedOnce) {
  if (BbsUserCannotRunIt()) GTEST_SKIP() << "uid 65534 cannot run the build here";
  struct Case {
    const char* What;
    const char* Path;  // made unwritable, relative to the BBS directory
    const char* Checked;  // how --check names it
  };
  const Case cases[] = {
      {"a root-owned lock", ".REQFIL.lock", ".REQFIL.lock: the lock"},
      {"a root-owned output file", "REQFIL.OUT", "REQFIL.OUT: the replies"},
      {"a root-owned request log", "SERVER/ORVA.LOG", "SERVER\\ORVA.LOG: the request log"},
      {"a read-only server directory", "SERVER", "SERVER\\: the server directory"},
      {"a read-only working directory", ".", ".: the working directory"},
  };
  const std::string earlier = RequestMessages(0, 1, false);
  const std::string requests = RequestMessages(1, 3, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    ::chmod(scratch.Root().c_str(), 0755);
    const fs::path dir = fs::path(scratch.Root()) / "bbs";
    fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
    std::ofstream(dir / "REQFIL.IN", std::ios::binary) << earlier;
    GiveToBbsUser(dir);
    std::string errors;
    ASSERT_EQ(RunAsBbsUser(dir, {}, errors), kExitRegular) << errors;  // the lock, output and logs now exist
    const std::string outputBefore = ReadHostFile(dir / "REQFIL.OUT");
    std::ofstream(dir / "REQFIL.IN", std::ios::binary) << requests;
    GiveToBbsUser(dir / "REQFIL.IN");
    if (std::string(c.Path) == "SERVER") {
      // Logs that are not there must be created.
      fs::remove(dir / "SERVER/ORVA.LOG");
      fs::remove(dir / "SERVER/INPUT.TXT");
    }
    SetWritable(dir / c.Path, false);

    EXPECT_EQ(RunAsBbsUser(dir, {"--check"}, errors), kCheckWouldNotServe);
    EXPECT_TRUE(HasLine(errors, c.Checked, ": this user cannot write it; a run keeps its requests")) << errors;
    EXPECT_EQ(RunAsBbsUser(dir, {}, errors), kExitKeptForLater);
    EXPECT_NE(errors.find("error 70 (Permission denied) stopped the run; the requests are kept for the next run"),
              std::string::npos)
        << errors;
    const std::string kept = fs::exists(dir / ".REQFIL.IN.work") ? ReadHostFile(dir / ".REQFIL.IN.work")
                                                                 : ReadHostFile(dir / "REQFIL.IN");
    EXPECT_EQ(kept, requests) << "every unanswered message is still there";
    EXPECT_EQ(ReadHostFile(dir / "REQFIL.OLD"), earlier) << "nothing of this file was retired";
    EXPECT_EQ(ReadHostFile(dir / "REQFIL.OUT"), outputBefore) << "no reply is left half written";

    SetWritable(dir / c.Path, true);
    EXPECT_EQ(RunAsBbsUser(dir, {"--check"}, errors), kCheckWouldServe) << errors;
    EXPECT_EQ(RunAsBbsUser(dir, {}, errors), kExitRegular) << errors;
    const std::string output = ReadHostFile(dir / "REQFIL.OUT");
    EXPECT_EQ(output.substr(0, outputBefore.size()), outputBefore);
    for (const std::string call : {"KBAAA", "KCAAA", "KDAAA"}) {
      EXPECT_EQ(Count(output, "SP " + call + "@W1BBS.#NEENG.MA.USA.NA < REQFIL\r\n"), 1u) << call;
      EXPECT_EQ(Count(ReadHostFile(dir / "SERVER/ORVA.LOG"), "  " + call + "@"), 1u) << call;
    }
    EXPECT_EQ(ReadHostFile(dir / "REQFIL.OLD"), requests);
  }
}

TEST(UnwritableFiles, AHandOverIntoADirectoryItCannotWriteKeepsEverything) {
  if (BbsUserCannotRunIt()) GTEST_SKIP() << "uid 65534 cannot run the build here";
  Scratch scratch;
  ::chmod(scratch.Root().c_str(), 0755);
  const fs::path dir = fs::path(scratch.Root()) / "bbs";
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  fs::create_directory(dir / "outbox");
  GiveToBbsUser(dir);
  std::string errors;
  ASSERT_EQ(RunAsBbsUser(dir, {}, errors), kExitRegular) << errors;
  const std::string replies = ReadHostFile(dir / "REQFIL.OUT");
  const std::string log = ReadHostFile(dir / "SERVER/ORVA.LOG");
  SetWritable(dir / "outbox", false);
  EXPECT_EQ(RunAsBbsUser(dir, {"--hand-over", "outbox/REQFIL.IMP"}, errors), kExitKeptForLater);
  EXPECT_NE(errors.find("outbox/.REQFIL.IMP.part: Permission denied (error 70); everything stays for the next "
                        "hand-over"),
            std::string::npos)
      << errors;
  SetWritable(dir / "outbox", true);
  EXPECT_EQ(RunAsBbsUser(dir, {"--hand-over", "outbox/REQFIL.IMP"}, errors), kExitRegular) << errors;
  EXPECT_EQ(ReadHostFile(dir / "outbox/REQFIL.IMP"), replies + log);
}

}  // namespace
}  // namespace orvatrix
