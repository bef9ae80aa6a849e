// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs in a scratch directory with a fixed clock and memory figure; the files
// they leave are compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;
using testing::SetupSpec;

const std::string kInputLogHeader = Crlf({"SP N0BBS < N0BBS", "INPUT log >12-31-1994 23:59:59", ""});
const std::string kRequestLogHeader = Crlf({"SP N0BBS < REQFIL", "ORVA log >12-31-1994 23:59:59", ""});
const std::string kSeparator(66, '-');

std::string Message(const std::string& call, const std::string& subject) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA", "", "/EX"});
}

TEST(WholeRun, EndsQuietlyWithoutARequestFile) {
  Scratch scratch;
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_TRUE(scratch.List().empty()) << "nothing is read or written";
  scratch.Write("REQFIL.IN", "");
  EXPECT_EQ(scratch.Run("/X"), kExitRegular) << "/X names the server \"\" whose request file .IN is missing";
  EXPECT_TRUE(scratch.Exists("REQFIL.IN"));
}

TEST(WholeRun, EmptyRequestFileCreatesAndPrunesTheLogsAndRetiresTheFile) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", "");
  scratch.Write("REQFIL.OLD", "last run's file");
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_FALSE(scratch.Exists("INPUT.TXT"));
  EXPECT_FALSE(scratch.Exists("ORVA.LOG"));
  EXPECT_FALSE(scratch.Exists("REQFIL.IN"));
  EXPECT_EQ(scratch.Read("REQFIL.OLD"), "") << "the previous retired file is replaced";
  EXPECT_EQ(scratch.ConsoleOutput,
            "SRV>:Orvatrix V2.13A  processing begun, Mem = 123456   serving packet requests\n"
            "SRV>:Orvatrix V2.13A  processing ended, Mem = 123456\n");
}

TEST(WholeRun, LogsEveryRequestAndKeepsTheLogsThatHoldEntries) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Message("N0CALL", "hello") + Message("K1XYZ", "dir"));
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(scratch.Read("ORVA.LOG"),
            kRequestLogHeader +
                Crlf({"12-31-1994 23:59:59  N0CALL@HOMEBBS.#REGION.ST.USA.NA HELLO ** Not recognized  **", kSeparator,
                      "12-31-1994 23:59:59  K1XYZ@HOMEBBS.#REGION.ST.USA.NA DIR ** Not recognized  **", kSeparator,
                      "/EX"}))
      << "the log is closed for the BBS";
  EXPECT_FALSE(scratch.Exists("INPUT.TXT")) << "the input log holds only its header";
  EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
  EXPECT_NE(scratch.ConsoleOutput.find("SRV>:12-31-1994 23:59:59  N0CALL@HOMEBBS.#REGION.ST.USA.NA HELLO ** Not"),
            std::string::npos);
}

TEST(WholeRun, AnExistingLogIsContinued) {
  Scratch scratch;
  SetupSpec setup;
  setup.ServerDir = "SRV\\";
  scratch.WriteSetup(setup);
  scratch.Write("srv/orva.log", "earlier\r\n");
  scratch.Write("REQFIL.IN", Message("A", "X"));
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(scratch.Read("srv/orva.log"),
            "earlier\r\n" +
                Crlf({"12-31-1994 23:59:59  A@HOMEBBS.#REGION.ST.USA.NA X ** Not recognized  **", kSeparator, "/EX"}));
  EXPECT_FALSE(scratch.Exists("srv/INPUT.TXT"));
}

TEST(WholeRun, AClosedLogIsOpenedAgainWithItsHeader) {
  Scratch scratch;
  scratch.WriteSetup({});
  const std::string firstEntry =
      Crlf({"12-31-1994 23:59:59  A@HOMEBBS.#REGION.ST.USA.NA X ** Not recognized  **", kSeparator});
  scratch.Write("REQFIL.IN", Message("A", "X"));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  scratch.Test.FixedNow.Day = 30;
  scratch.Write("REQFIL.IN", Message("B", "Y"));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(scratch.Read("ORVA.LOG"),
            kRequestLogHeader + firstEntry + "/EX\r\n" +
                Crlf({"SP N0BBS < REQFIL", "ORVA log >12-30-1994 23:59:59", "",
                      "12-30-1994 23:59:59  B@HOMEBBS.#REGION.ST.USA.NA Y ** Not recognized  **", kSeparator, "/EX"}));

  // A log that a failed run left open is continued, and closed by the next regular run.
  scratch.Write("ORVA.LOG", kRequestLogHeader + firstEntry);
  scratch.Write("REQFIL.IN", Message("C", "Z"));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(scratch.Read("ORVA.LOG"),
            kRequestLogHeader + firstEntry +
                Crlf({"12-30-1994 23:59:59  C@HOMEBBS.#REGION.ST.USA.NA Z ** Not recognized  **", kSeparator, "/EX"}));
}

TEST(WholeRun, NoLineWeWriteLetsTheBbsEndAMessageEarly) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("ROTATE.TRL", Crlf({" 1  ", "/EXcellent taglines"}));
  // "Not recognized > " and 62 characters put the subject's /EX at byte 79 of
  // the subject line, where the BBS reads its second piece.
  const std::string subject = std::string(62, 'A') + "/EX";
  // In the log entry "<date> <time>  C@HOMEBBS.#REGION.ST.USA.NA " takes 49 bytes.
  const std::string logged = std::string(30, 'B') + "/EX";
  scratch.Write("REQFIL.IN", Message("A", subject) + Message("B", "W") + Message("C", logged));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  const std::string output = scratch.Read("REQFIL.OUT");
  EXPECT_NE(output.find("Not recognized > " + std::string(62, 'A') + " /EX\r\n"), std::string::npos);
  EXPECT_NE(output.find("\r\n /EXcellent taglines\r\n"), std::string::npos) << "a tagline is guarded too";
  const std::string log = scratch.Read("ORVA.LOG");
  const size_t entry = log.find("12-31-1994 23:59:59  C@");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_EQ(log.substr(entry + 79, 4), " /EX") << "the log entry is a message line as well";
}

TEST(WholeRun, RetiresTheRequestFileUnderItsOldName) {
  // Host paths below the scratch root; every run works in its folder work/.
  struct Case {
    const char* commandLine;
    const char* requestFile;
    const char* retired;
    const char* output;
    const char* what;
  };
  const Case cases[] = {
      {"", "work/REQFIL.IN", "work/REQFIL.OLD", "work/REQFIL.OUT", "default server"},
      {"/XREQDIR", "work/REQDIR.IN", "work/REQDIR.OLD", "work/REQDIR.OUT", "server named on the command line"},
      {"/xreqdir", "work/REQDIR.IN", "work/REQDIR.OLD", "work/REQDIR.OUT", "command line upper-cased"},
      {"", "work/REQFIL", "work/REQFILOLD", "work/REQFIL.OUT", "bare server name served when .IN is missing"},
      {"/X..\\WORK\\REQ", "work/REQ.IN", "work/.OLD", "work/REQ.OUT", "a dot inside the name cuts there"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("work/ORVACONF.CFG", testing::SetupFileText({}));
    scratch.Write(c.requestFile, Message("A", "HELLO"));
    std::filesystem::current_path(scratch.Root() + "/work");
    EXPECT_EQ(RunServer(c.commandLine, scratch.TheDoor()), kExitRegular) << c.what;
    EXPECT_FALSE(scratch.Exists(c.requestFile)) << c.what;
    EXPECT_TRUE(scratch.Exists(c.retired)) << c.what;
    EXPECT_NE(scratch.Read(c.output).find("Not recognized > HELLO"), std::string::npos) << c.what;
  }
}

TEST(WholeRun, SetupFailuresEndWithTheSetupMessage) {
  struct Case {
    std::string setup;
    const char* what;
    const char* place;  // what the line after the message begins with
  };
  const Case cases[] = {
      {"", "empty setup", "ORVACONF.CFG: not found in the working directory"},
      {Crlf({"A", "B", "", "", "", "", "", "", "1", "1", "", ""}), "twelve lines", "ORVACONF.CFG:13: missing line"},
      {Crlf({"A", "B", "", "", "", "", "", "", "1", "1", "", "", "3", "1~ D1 ~ P\\ ~ d", "2~ D2 ~ P\\ ~ d"}),
       "fewer records than counted", "ORVACONF.CFG:16: the file ends before database record 3 of 3"},
      {Crlf({"A", "B", "", "", "", "", "", "", "1", "1", "", "", "1", "1~ D1"}), "record without the blank after its name",
       "ORVACONF.CFG:14: record does not follow the layout"},
      {Crlf({"A", "B", "", "", "", "", "", "", "1", "1", "", "", "1", "1~ D1 ~ P\\ ~"}), "record ends before the description",
       "ORVACONF.CFG:14: record does not follow the layout"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    if (!c.setup.empty()) scratch.Write("ORVACONF.CFG", c.setup);
    scratch.Write("REQFIL.IN", Message("A", "HELLO"));
    EXPECT_EQ(scratch.Run(), kExitSetupUnreadable) << c.what;
    const std::string message = "*** Orvatrix ERROR *** Can't find setup file, have you run Orvaconf.EXE ? \n";
    EXPECT_TRUE(scratch.ConsoleErrors.starts_with(message + "orvatrix: " + c.place)) << c.what << scratch.ConsoleErrors;
    EXPECT_TRUE(scratch.ConsoleErrors.ends_with("; for what to fix, run: orvatrix --check\n")) << c.what;
    EXPECT_TRUE(scratch.Exists("REQFIL.IN")) << c.what << ": the request file stays";
    EXPECT_FALSE(scratch.Exists("ORVA.LOG")) << c.what;
    EXPECT_FALSE(scratch.Exists("REQFIL.OUT")) << c.what;
  }
}

TEST(WholeRun, MemoryAbortRecordsItselfAndLeavesTheRequestFile) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Message("A", "HELLO"));
  scratch.Test.FixedFreeMemory = 9999;
  EXPECT_EQ(scratch.Run(), kExitMemoryAbort);
  EXPECT_EQ(scratch.ConsoleErrors, " Insufficient memory available, aborting \n");
  EXPECT_EQ(scratch.Read("ORVA.LOG"),
            kRequestLogHeader +
                Crlf({"*** Orvatrix aborted, not enough memory available try re-booting system", kSeparator, "/EX"}));
  EXPECT_TRUE(scratch.Exists("INPUT.TXT"));
  EXPECT_TRUE(scratch.Exists("REQFIL.IN"));
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
}

TEST(WholeRun, AFailureIsRecordedInErrorLogAndTheFileIsStillRetired) {
  Scratch scratch;
  scratch.WriteSetup({});
  // The second message ends right after its subject line: reading past the end.
  scratch.Write("REQFIL.IN", Message("A", "HELLO") + "SP REQFIL < B \r\nW\r\n");
  scratch.Write("ERROR.LOG", "older record\r\n");
  EXPECT_EQ(scratch.Run(), kExitErrorHandled);
  const std::string logLine = "12-31-1994 23:59:59  A@HOMEBBS.#REGION.ST.USA.NA HELLO ** Not recognized  **";
  EXPECT_EQ(scratch.Read("ERROR.LOG"),
            "older record\r\n" + Crlf({"*** Orvatrix *** Execution error # 62", "Input past end of file",
                                       logLine + std::string(40, ' '), "Last file opened REQFIL.IN", kSeparator}))
      << "the record names the file that ended, by the name the BBS wrote it as";
  EXPECT_EQ(scratch.ConsoleErrors,
            "Execution Error # 62  Input past end of file\n"
            "orvatrix: REQFIL.IN: error 62 (Input past end of file) ended the run; for what to fix, run: orvatrix "
            "--check\n")
      << "a failure the host did not give has no line of the host's reason";
  EXPECT_FALSE(scratch.Exists("REQFIL.IN"));
  EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
  EXPECT_TRUE(scratch.Exists("INPUT.TXT")) << "a handled failure does not prune the logs";
  EXPECT_NE(scratch.Read("REQFIL.OUT").find("Not recognized > HELLO"), std::string::npos) << "earlier replies stay";
}

TEST(WholeRun, AMissingServerDirectoryKeepsTheRequestsUntilItIsThere) {
  Scratch scratch;
  SetupSpec setup;
  setup.ServerDir = "NOWHERE\\";
  scratch.WriteSetup(setup);
  scratch.Write("REQFIL.IN", Message("A", "HELLO"));
  EXPECT_EQ(scratch.Run(), kExitKeptForLater);
  EXPECT_EQ(scratch.Read("ERROR.LOG"), Crlf({"*** Orvatrix *** Execution error # 76", "Path not found", "",
                                             "Last file opened NOWHERE\\INPUT.TXT", kSeparator}));
  EXPECT_EQ(scratch.ConsoleErrors, "Execution Error # 76  Path not found\norvatrix: NOWHERE\\INPUT.TXT: error 76 (Path "
                                   "not found) stopped the run; the requests are kept for the next run; for what to "
                                   "fix, run: orvatrix --check\norvatrix: NOWHERE/INPUT.TXT: No such file or "
                                   "directory\n");
  EXPECT_FALSE(scratch.Exists("REQFIL.OLD"));
  EXPECT_EQ(scratch.Read("REQFIL.IN"), Message("A", "HELLO")) << "nothing was claimed yet";
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT")) << "no request is served";

  scratch.MakeDirectory("NOWHERE");
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_NE(scratch.Read("REQFIL.OUT").find("Not recognized > HELLO"), std::string::npos);
  EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
}

TEST(WholeRun, AnUnwritableErrorLogStillRetiresTheFile) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.MakeDirectory("ERROR.LOG");
  // A message cut after its subject line: reading past the end, the message's own failure.
  scratch.Write("REQFIL.IN", Message("A", "HELLO") + "SP REQFIL < B \r\nW\r\n");
  EXPECT_EQ(scratch.Run(), kExitErrorHandled);
  EXPECT_NE(scratch.ConsoleErrors.find("ERROR.LOG cannot be written"), std::string::npos);
  EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
}

}  // namespace
}  // namespace orvatrix
