// SPDX-License-Identifier: GPL-3.0-or-later
// What a sysop reads when a run fails: the texts the run has always shown, then
// one line that names the file (and the line of a setup file) and the check to
// run; on a terminal the same lines go to standard error and nothing clears the
// screen.
#include "run/ErrorAdvice.h"

#include <gtest/gtest.h>

#include <string>

#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;
using testing::SetupSpec;

const std::string kRequests = Crlf({"SP REQFIL < N0CALL ", "HELP", "", "/EX"});
const std::string kSetupMessage = "*** Orvatrix ERROR *** Can't find setup file, have you run Orvaconf.EXE ? \n";

std::vector<std::string> SetupLines(const std::string& count, std::vector<std::string> records) {
  std::vector<std::string> lines = {"REQFIL", "N0BBS", "", "", "", "", "", "", "20000", "5000", "", "", count};
  lines.insert(lines.end(), records.begin(), records.end());
  return lines;
}

TEST(ErrorAdvice, AFailedRunNamesTheFileTheLineAndTheCheckToRun) {
  struct Case {
    const char* what;
    const char* commandLine;
    std::string setup;      // "": no setup file
    std::string serverDir;  // for a setup written from SetupSpec
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"line 13 announces 3 records, the file holds 2", "",
       Crlf(SetupLines("3", {"1~ A ~ P\\ ~ a", "2~ B ~ P\\ ~ b"})), "", kExitSetupUnreadable,
       kSetupMessage +
           "orvatrix: ORVACONF.CFG:16: the file ends before database record 3 of 3; for what to fix, run: orvatrix "
           "--check\n"},
      {"a record without the blank after its path", "", Crlf(SetupLines("1", {"1~ A ~ P\\"})), "",
       kExitSetupUnreadable,
       kSetupMessage +
           "orvatrix: ORVACONF.CFG:14: record does not follow the layout \"n~ NAME ~ PATH ~ Description\": no blank "
           "ends the path; for what to fix, run: orvatrix --check\n"},
      {"no setup file, another server", "/XFILESRV", "", "", kExitSetupUnreadable,
       kSetupMessage +
           "orvatrix: ORVACONF.CFG: not found in the working directory; for what to fix, run: orvatrix --check "
           "/XFILESRV\n"},
      {"no setup file, a server name with a blank", "/XMY SERVER", "", "", kExitSetupUnreadable,
       kSetupMessage +
           "orvatrix: ORVACONF.CFG: not found in the working directory; for what to fix, run: orvatrix --check "
           "'/XMY SERVER'\n"},
      {"a missing server directory", "", "", "NOWHERE\\", kExitKeptForLater,
       "Execution Error # 76  Path not found\n"
       "orvatrix: NOWHERE\\INPUT.TXT: error 76 (Path not found) stopped the run; the requests are kept for the next "
       "run; for what to fix, run: orvatrix --check\n"
       "orvatrix: NOWHERE/INPUT.TXT: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    if (!c.setup.empty()) scratch.Write("ORVACONF.CFG", c.setup);
    if (!c.serverDir.empty()) {
      SetupSpec setup;
      setup.ServerDir = c.serverDir;
      scratch.WriteSetup(setup);
    }
    const std::string server = std::string(c.commandLine).empty() ? "REQFIL" : std::string(c.commandLine).substr(2);
    scratch.Write(server + ".IN", kRequests);
    EXPECT_EQ(scratch.Run(c.commandLine), c.status) << c.what;
    EXPECT_EQ(scratch.ConsoleErrors, c.errors) << c.what;
  }
}

// On a terminal the status row stays: no clearing, the error lines on standard
// error (which "2>file" keeps), the moves and the status text on the output.
TEST(ErrorAdvice, OnATerminalErrorsGoToStandardErrorAndTheScreenStays) {
  struct Case {
    const char* what;
    bool errorsToTerminal;
    const char* lineEnd;
  };
  const Case cases[] = {{"standard error a terminal too", true, "\r\n"}, {"standard error a file", false, "\n"}};
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Test.TestConsole.Ansi = true;
    scratch.Test.TestConsole.ErrorAnsi = c.errorsToTerminal;
    SetupSpec setup;
    setup.ServerDir = "NOWHERE\\";
    scratch.WriteSetup(setup);
    scratch.Write("REQFIL.IN", kRequests);
    EXPECT_EQ(scratch.Run(), kExitKeptForLater) << c.what;
    EXPECT_EQ(scratch.ConsoleOutput.find("\x1b[2J"), std::string::npos) << c.what << ": the screen is not cleared";
    EXPECT_NE(scratch.ConsoleOutput.find("\x1b[24;1H"), std::string::npos) << c.what << ": the status row was shown";
    EXPECT_NE(scratch.ConsoleOutput.find("\x1b[12;12H\x1b[K"), std::string::npos)
        << c.what << ": the message replaces row 12 from column 12 on";
    EXPECT_EQ(scratch.ConsoleOutput.find("Execution Error"), std::string::npos) << c.what;
    EXPECT_EQ(scratch.ConsoleErrors,
              std::string("Execution Error # 76  Path not found") + c.lineEnd +
                  "orvatrix: NOWHERE\\INPUT.TXT: error 76 (Path not found) stopped the run; the requests are kept "
                  "for the next run; for what to fix, run: orvatrix --check" +
                  c.lineEnd + "orvatrix: NOWHERE/INPUT.TXT: No such file or directory" + c.lineEnd)
        << c.what;
  }
}

}  // namespace
}  // namespace orvatrix
