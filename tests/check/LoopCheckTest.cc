// SPDX-License-Identifier: GPL-3.0-or-later
// --check about the loop with the BBS: a lock held by a live run is a run in
// progress, and its claimed file is that run's.
#include "check/LoopCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "platform/StateFiles.h"
#include "run/Recovery.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(LoopCheck, ALockHeldByALiveRunIsARunInProgress) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write(".REQFIL.IN.work", Crlf({"SP REQFIL < A ", "HELLO", "/EX"}));
  scratch.Write(".REQFIL.lock", "");
  auto linesOf = [&] { return FormatCheckReport(CheckSetup(scratch.TheDoor(), "")); };
  const std::string killed = linesOf();
  EXPECT_NE(killed.find(".REQFIL.IN.work: left by an earlier run (killed"), std::string::npos) << killed;
  EXPECT_EQ(killed.find("serving now"), std::string::npos) << killed;

  FileLock run;
  ASSERT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
  const std::string live = linesOf();
  EXPECT_NE(live.find(".REQFIL.lock: held: a run of REQFIL is serving now; a second run ends untouched (exit status 4)"),
            std::string::npos)
      << live;
  EXPECT_NE(live.find(".REQFIL.IN.work: claimed by the run that is serving now"), std::string::npos) << live;
  run.Release();
  EXPECT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock")) << "the check leaves the lock free";
}

TEST(LoopCheck, TheHandOverFilesDirectoryMustBeWritable) {
  Scratch scratch;
  scratch.WriteSetup({});
  auto check = [&] { return FormatCheckReport(CheckSetup(scratch.TheDoor(), "")); };
  scratch.SetEnvironment("ORVATRIX_HAND_OVER", "outbox/REQFIL.IMP");
  scratch.Write("outbox", "a file where the directory must be");
  const std::string text = check();
  EXPECT_NE(text.find("outbox/: the hand-over file's directory: this user cannot write it"), std::string::npos)
      << text;
  std::filesystem::remove(scratch.Root() + "/outbox");
  scratch.MakeDirectory("outbox");
  EXPECT_EQ(check().find("the hand-over file's directory"), std::string::npos);
}

// orvatrix-fbb-server hands over as FBB's mail file: --check finds it as the
// script does (FBB_MAIL_IN), or from FBB's configuration when it declares the
// script, and tests that its directory can be written.
TEST(LoopCheck, FindsFbbsMailDirectoryForTheServerCall) {
  struct Case {
    const char* what;
    const char* mailVariable;  // nullptr: not set
    std::vector<std::string> fbbConf;  // empty: no configuration file
    const char* server;
    std::optional<std::string> expected;
  };
  const std::string mail = "/var/ax25/fbb/mail/mail.in";
  const std::vector<Case> cases = {
      {"no FBB at all", nullptr, {}, "", std::nullopt},
      {"the script's variable", "mail/in/mail.in", {}, "", "mail/in/mail.in"},
      {"FBB runs the script: its import entry",
       nullptr,
       {"# fbb.conf", "import = fbbmail/mail.in", "server = REQFIL orvatrix-fbb-server Orvatrix file requests"},
       "",
       "fbbmail/mail.in"},
      {"FBB runs the script by its path, without an import entry: the script's default",
       nullptr,
       {"Server=REQFIL /usr/lib/fbb/server/orvatrix-fbb-server Orvatrix"},
       "",
       mail},
      {"FBB runs other servers only", nullptr, {"import = fbbmail/mail.in", "server = REQDIR reqdir Request directory"},
       "", std::nullopt},
      {"a commented-out server line", nullptr, {"# server = REQFIL orvatrix-fbb-server x"}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.SetEnvironment("FBBCONF", scratch.Root() + "/fbb.conf");
    if (c.mailVariable != nullptr) scratch.SetEnvironment("FBB_MAIL_IN", c.mailVariable);
    if (!c.fbbConf.empty()) scratch.Write("fbb.conf", Crlf(c.fbbConf));
    EXPECT_EQ(FbbServerCallMailFile(scratch.TheDoor()), c.expected) << c.what;
  }

  Scratch scratch;
  scratch.WriteSetup({});
  scratch.SetEnvironment("FBBCONF", scratch.Root() + "/fbb.conf");
  scratch.Write("fbb.conf", Crlf({"import = fbbmail/mail.in", "server = REQFIL orvatrix-fbb-server x"}));
  scratch.Write("fbbmail", "a file where FBB's mail directory must be");
  const std::string unwritable = "fbbmail/: FBB's mail directory, where orvatrix-fbb-server hands the replies over: "
                                 "this user cannot write it; the hand-over keeps the replies and ends (exit status 3) "
                                 "until it can, and the BBS gets none";
  EXPECT_NE(FormatCheckReport(CheckSetup(scratch.TheDoor(), "")).find(unwritable), std::string::npos);
  EXPECT_EQ(FormatCheckReport(CheckSetup(scratch.TheDoor(), "/XOTHER")).find("FBB's mail directory"),
            std::string::npos)
      << "the script serves REQFIL only";
  std::filesystem::remove(scratch.Root() + "/fbbmail");
  scratch.MakeDirectory("fbbmail");
  EXPECT_EQ(FormatCheckReport(CheckSetup(scratch.TheDoor(), "")).find("FBB's mail directory"), std::string::npos);
}

TEST(LoopCheck, WarnsOfAServerNameLongerThanACall) {
  Scratch scratch;
  scratch.WriteSetup({});
  auto warnings = [&](const std::string& commandLine) {
    std::vector<std::string> lines;
    for (const Finding& finding : CheckSetup(scratch.TheDoor(), commandLine).Findings) {
      if (finding.Kind == FindingKind::Warning && finding.Where == "orvatrix") lines.push_back(FindingLine(finding));
    }
    return lines;
  };
  EXPECT_EQ(warnings("/XFILESRV"),
            std::vector<std::string>{
                "orvatrix: the server name FILESRV has 7 characters: LinBPQ keeps 6 characters of a call (mail to "
                "FILESRV is stored for FILESR and never exported) and AX.25 BBSes generally address no longer calls; "
                "name the server with at most 6 characters"});
  EXPECT_TRUE(warnings("/XFILSRV").empty());
  EXPECT_TRUE(warnings("").empty()) << "REQFIL has 6";
}

}  // namespace
}  // namespace orvatrix
