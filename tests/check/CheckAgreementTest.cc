// SPDX-License-Identifier: GPL-3.0-or-later
// --check against what a whole run does, both ways: each row sets up one
// condition in a copy of the sample BBS after an undisturbed run, then --check
// and a run go as the BBS's user (see BbsUser.h), and both the check's verdict
// and the run's exit status and effect must be what the row says. A check that
// warns of nothing a run meets, or misses what stops one, fails its row.
//
// Rows marked "99ccb25" failed there: the check said a run would not serve
// where it served, said nothing of what the run met, or did not say how to
// check as the right user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "state/ExitStatus.h"
#include "support/BbsUser.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Three requests: GET D1 README.TXT, W and W HAM, from KKAAA, KLAAA and KMAAA.
const std::string kRequests = RequestMessages(10, 3, false);
const char* const kCalls[] = {"KKAAA", "KLAAA", "KMAAA"};
// Three requests (KMAAA, KNAAA, KOAAA) of which the last comes from an address
// that ORVAPART.CFG holds by.
const std::string kSomeHeld = RequestMessages(12, 3, true);
constexpr const char* kHoldLine = "HOLD. 2000 HOLD\r\n";

std::string Read(const fs::path& path) { return ReadHostFile(path); }

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  GiveToBbsUser(path);
}

// What a row's run must leave. `before` is the output file before the run.
struct Scene {
  fs::path Dir;
  std::string OutputBefore;
  std::string Requests;
  std::string RunOutput;
};

void Served(const Scene& scene) {
  EXPECT_EQ(Read(scene.Dir / "REQFIL.OLD"), scene.Requests) << "the request file is retired";
  const std::string output = Read(scene.Dir / "REQFIL.OUT");
  EXPECT_EQ(output.substr(0, scene.OutputBefore.size()), scene.OutputBefore);
  for (const char* call : kCalls) {
    EXPECT_EQ(Count(output, std::string("SP ") + call + "@W1BBS"), 1u) << call << " is answered once";
  }
}

void Kept(const Scene& scene) {
  const std::string kept = fs::exists(scene.Dir / ".REQFIL.IN.work") ? Read(scene.Dir / ".REQFIL.IN.work")
                                                                     : Read(scene.Dir / "REQFIL.IN");
  EXPECT_EQ(kept, scene.Requests) << "every unanswered request is kept";
  EXPECT_EQ(Read(scene.Dir / "REQFIL.OUT"), scene.OutputBefore) << "no reply is left";
}

struct Row {
  const char* What;
  // The requests waiting in REQFIL.IN, and the condition, set up in the BBS
  // directory after them.
  const std::string* Requests;
  std::function<void(const fs::path&)> Arrange;
  // Lines of --check's output: each begins with its first text and holds the second.
  std::vector<std::pair<std::string, std::string>> CheckSays;
  int CheckStatus;
  int RunStatus;
  std::function<void(const Scene&)> Effect;
  // Lines --check must not print (a file it must not call unwritable).
  std::vector<std::string> CheckNeverSays = {};
  bool NeedsRoot = false;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"nothing wrong",
       &kRequests,
       [](const fs::path&) {},
       {{"orvatrix: a run would serve REQFIL.IN", ""}},
       kCheckWouldServe,
       kExitRegular,
       Served},
      // 99ccb25: "REQFIL.OLD: the retired request file: this user cannot write it", exit 1.
      {"the retired request file is another user's, 0644",
       &kRequests,
       [](const fs::path& dir) {
         SetWritable(dir / "REQFIL.OLD", false);
       },
       {{"orvatrix: a run would serve REQFIL.IN", ""}},
       kCheckWouldServe,
       kExitRegular,
       Served,
       {"REQFIL.OLD"}},
      {"the output file is root's",
       &kRequests,
       [](const fs::path& dir) {
         SetWritable(dir / "REQFIL.OUT", false);
       },
       {{"REQFIL.OUT: the replies: this user cannot write it", "a run keeps its requests"}},
       kCheckWouldNotServe,
       kExitKeptForLater,
       Kept},
      {"the working directory is read-only",
       &kRequests,
       [](const fs::path& dir) {
         SetWritable(dir, false);
       },
       {{".: the working directory", "this user cannot write it"}},
       kCheckWouldNotServe,
       kExitKeptForLater,
       Kept},
      // 99ccb25: three more problems, the missing directory and its two logs called unwritable.
      {"a missing server directory",
       &kRequests,
       [](const fs::path& dir) {
         std::string setup = Read(dir / "ORVACONF.CFG");
         setup.replace(setup.find("SERVER\\\r\n"), 7, "NOSUCH\\");
         Write(dir / "ORVACONF.CFG", setup);
       },
       {{"ORVACONF.CFG:11: the server directory \"NOSUCH\\\" does not exist", "(exit status 3)"},
        {"orvatrix: a run would not serve; fix ORVACONF.CFG:11", ""}},
       kCheckWouldNotServe,
       kExitKeptForLater,
       [](const Scene& scene) {
         Kept(scene);
         EXPECT_NE(Read(scene.Dir / "ERROR.LOG").find("Execution error # 76"), std::string::npos);
       },
       {"NOSUCH\\ORVA.LOG", "NOSUCH\\INPUT.TXT", "NOSUCH\\: the server directory"}},
      // 99ccb25: --check said nothing; the log said "File not found".
      {"a database file the server cannot read",
       &kRequests,
       [](const fs::path& dir) {
         SetReadable(dir / "FILES/README.TXT", false);
       },
       {{"ORVACONF.CFG:14: database D1: 1 file this user cannot read (README.TXT)", "File unreadable"}},
       kCheckWouldServe,
       kExitRegular,
       [](const Scene& scene) {
         Served(scene);
         const std::string output = Read(scene.Dir / "REQFIL.OUT");
         EXPECT_NE(output.find("Rejected > D1 README.TXT\r\nSorry, we were unable to process your request because\r\n"
                               "The file you requested, D1 README.TXT\r\n"
                               "Is not available, did you request it properly ?\r\n"),
                   std::string::npos)
             << "the requester is told as for a missing file";
         EXPECT_NE(Read(scene.Dir / "SERVER/ORVA.LOG").find("KKAAA@W1BBS.#NEENG.MA.USA.NA GET D1 README.TXT ** "
                                                            "File unreadable  **"),
                   std::string::npos);
       }},
      // 99ccb25: "SERVER\ROTATE.TRL: the tagline counter: this user cannot write it", exit 1,
      // while the run served with the same tagline every time and said nothing.
      {"a root-owned tagline file",
       &kRequests,
       [](const fs::path& dir) {
         SetWritable(dir / "SERVER/ROTATE.TRL", false);
       },
       {{"SERVER\\ROTATE.TRL: this user cannot rewrite its counter line", "every reply gets the same tagline"},
        {"orvatrix: a run would serve REQFIL.IN (1 warning above)", ""}},
       kCheckWouldServe,
       kExitRegular,
       [](const Scene& scene) {
         Served(scene);
         EXPECT_TRUE(HasLine(scene.RunOutput, "orvatrix: SERVER\\ROTATE.TRL: this user cannot rewrite its counter",
                             "every reply gets the same tagline"))
             << scene.RunOutput;
         std::set<std::string> taglines;
         std::istringstream replies(Read(scene.Dir / "REQFIL.OUT").substr(scene.OutputBefore.size()));
         for (std::string line; std::getline(replies, line);) {
           if (line.starts_with("Tagline: ")) taglines.insert(line);
         }
         EXPECT_EQ(taglines.size(), 1u) << "every reply has the same tagline";
       }},
      // 99ccb25: --check said nothing of the replies waiting in .REQFIL.OUT.handing.
      {"a hand-over that did not finish left the replies taken",
       &kRequests,
       [](const fs::path& dir) {
         fs::rename(dir / "REQFIL.OUT", dir / ".REQFIL.OUT.handing");
       },
       {{".REQFIL.OUT.handing: ", "taken by a hand-over that did not finish"},
        {"orvatrix: a run would serve REQFIL.IN (1 warning above)", ""}},
       kCheckWouldServe,
       kExitRegular,
       [](const Scene& scene) {
         const std::string taken = Read(scene.Dir / ".REQFIL.OUT.handing");
         EXPECT_EQ(taken, scene.OutputBefore) << "the run leaves the taken replies alone";
         std::string output;
         ASSERT_EQ(RunAsBbsUser(scene.Dir, {"--hand-over", "REQFIL.IMP"}, output), kExitRegular) << output;
         EXPECT_EQ(Read(scene.Dir / "REQFIL.IMP"), taken) << "the next hand-over gives them first";
         fs::remove(scene.Dir / "REQFIL.IMP");
         ASSERT_EQ(RunAsBbsUser(scene.Dir, {"--hand-over", "REQFIL.IMP"}, output), kExitRegular) << output;
         for (const char* call : kCalls) {
           EXPECT_EQ(Count(Read(scene.Dir / "REQFIL.IMP"), std::string("SP ") + call + "@W1BBS"), 1u) << call;
         }
       }},
      {"a claim a killed run left",
       &kRequests,
       [](const fs::path& dir) {
         fs::rename(dir / "REQFIL.IN", dir / ".REQFIL.IN.work");
       },
       {{".REQFIL.IN.work: left by an earlier run", "the next run finishes serving it first"}},
       kCheckWouldServe,
       kExitRegular,
       Served},
      {"a hold file this user cannot write",
       &kSomeHeld,
       [](const fs::path& dir) {
         Write(dir / "ORVAPART.CFG", kHoldLine + Read(dir / "ORVAPART.CFG"));
         Write(dir / "2000.OUT", "");
         SetWritable(dir / "2000.OUT", false);
       },
       {{"2000.OUT: held replies: this user cannot write it", ""}},
       kCheckWouldNotServe,
       kExitKeptForLater,
       [](const Scene& scene) {
         // The requests before the held one are answered; from it on they wait.
         const std::string output = Read(scene.Dir / "REQFIL.OUT");
         EXPECT_EQ(Count(output, "SP KMAAA@"), 1u);
         EXPECT_EQ(Count(output, "SP KNAAA@"), 1u);
         EXPECT_EQ(Count(output, "SP KOAAA@"), 0u);
         EXPECT_TRUE(fs::exists(scene.Dir / ".REQFIL.IN.work")) << "the claim keeps the held request";
         SetWritable(scene.Dir / "2000.OUT", true);
         std::string said;
         ASSERT_EQ(RunAsBbsUser(scene.Dir, {}, said), kExitRegular) << said;
         EXPECT_EQ(Count(Read(scene.Dir / "REQFIL.OUT"), "SP KMAAA@"), 1u);
         EXPECT_EQ(Count(Read(scene.Dir / "REQFIL.OUT"), "SP KNAAA@"), 1u);
         const std::string held = Read(scene.Dir / "2000.OUT");
         EXPECT_EQ(held.rfind("SP KOAAA@HOLD.#NEENG.MA.USA.NA < REQFIL\r\nAccepted > D1 PACKET.TXT\r\n", 0), 0u);
         EXPECT_EQ(Count(held, "Accepted > "), 1u) << "the held reply is there once";
         EXPECT_EQ(Read(scene.Dir / "REQFIL.OLD"), scene.Requests);
       }},
      // 99ccb25: "a run would not serve; fix orvatrix", with no command to check as that user.
      {"root in the BBS user's directory",
       &kRequests,
       [](const fs::path&) {},
       {{"orvatrix: this directory belongs to ", " orvatrix --check (a run here as root exits 2 and touches nothing)"}},
       kCheckWouldNotServe,
       kExitWrongUser,
       [](const Scene& scene) {
         EXPECT_EQ(Read(scene.Dir / "REQFIL.IN"), scene.Requests);
         EXPECT_EQ(Read(scene.Dir / "REQFIL.OUT"), scene.OutputBefore);
       },
       {},
       true},
      // 99ccb25: --check said nothing unless ORVATRIX_HAND_OVER was set.
      {"FBB's mail directory the server cannot write",
       &kRequests,
       [](const fs::path& dir) {
         fs::create_directory(dir / "fbbmail");
         SetWritable(dir / "fbbmail", false);
       },
       {{"fbbmail/: FBB's mail directory, where orvatrix-fbb-server hands the replies over",
         "the hand-over keeps the replies"}},
       kCheckWouldNotServe,
       kExitRegular,
       [](const Scene& scene) {
         Served(scene);
         std::string output;
         EXPECT_EQ(RunAsBbsUser(scene.Dir, {"--hand-over", "fbbmail/mail.in"}, output), kExitKeptForLater) << output;
         EXPECT_TRUE(fs::exists(scene.Dir / ".REQFIL.OUT.handing") || fs::exists(scene.Dir / "REQFIL.OUT"))
             << "the replies stay for the next hand-over";
       }},
  };
  return rows;
}

TEST(CheckAgreement, EveryConditionIsWhatARunMeets) {
  if (BbsUserCannotRunIt()) GTEST_SKIP() << "uid 65534 cannot run the build here";
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.What);
    if (row.NeedsRoot && !AsRoot()) {
      std::printf("skipped without root: %s\n", row.What);
      continue;
    }
    Scratch scratch;
    ::chmod(scratch.Root().c_str(), 0755);
    Scene scene;
    scene.Dir = fs::path(scratch.Root()) / "bbs";
    fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", scene.Dir, fs::copy_options::recursive);
    GiveToBbsUser(scene.Dir);
    std::string output;
    ASSERT_EQ(RunAsBbsUser(scene.Dir, {}, output), kExitRegular) << output;
    scene.OutputBefore = Read(scene.Dir / "REQFIL.OUT");
    scene.Requests = *row.Requests;
    Write(scene.Dir / "REQFIL.IN", scene.Requests);
    row.Arrange(scene.Dir);
    // No FBB configuration of the host's counts; the FBB row names its mail file.
    ::setenv("FBBCONF", (scratch.Root() + "/no-fbb.conf").c_str(), 1);
    const bool fbb = std::string(row.What).find("FBB") != std::string::npos;
    if (fbb) ::setenv("FBB_MAIL_IN", "fbbmail/mail.in", 1);
    auto run = [&](const std::vector<std::string>& arguments, std::string& said) {
      if (!row.NeedsRoot) return RunAsBbsUser(scene.Dir, arguments, said);
      const fs::path saidFile = scene.Dir.parent_path() / "output";
      const int status = WaitFor(StartProgram(scene.Dir, arguments, &saidFile));
      said = ReadHostFile(saidFile);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string checked;
    const int checkStatus = run({"--check"}, checked);
    ::unsetenv("FBB_MAIL_IN");
    ::unsetenv("FBBCONF");
    EXPECT_EQ(checkStatus, row.CheckStatus) << checked;
    for (const auto& [start, piece] : row.CheckSays) {
      EXPECT_TRUE(HasLine(checked, start, piece)) << "no line " << start << "..." << piece << " in\n" << checked;
    }
    for (const std::string& name : row.CheckNeverSays) {
      EXPECT_FALSE(HasLine(checked, name, "")) << name << " in\n" << checked;
    }
    EXPECT_EQ(run({}, scene.RunOutput), row.RunStatus) << scene.RunOutput;
    row.Effect(scene);
    if (!AsRoot()) SetWritable(scene.Dir, true);
  }
}

}  // namespace
}  // namespace orvatrix
