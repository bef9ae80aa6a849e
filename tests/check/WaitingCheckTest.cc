// SPDX-License-Identifier: GPL-3.0-or-later
// --check on what waits in the working directory: hold files with their
// messages, addressees and the time of the last, and what a hand-over or a
// release took and did not finish with.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

std::string Message(const std::string& address, const std::string& subject) {
  return Crlf({"SP " + address + " < REQFIL", subject, "", "a line", "/EX"});
}

// The report's lines about files whose name begins with `start`.
std::vector<std::string> LinesAbout(const CheckReport& report, const std::string& start) {
  std::vector<std::string> lines;
  for (const Finding& finding : report.Findings) {
    if (finding.Where.rfind(start, 0) == 0) lines.push_back(FindingLine(finding));
  }
  return lines;
}

// Gives the file a fixed modification time; the text the check shows for it.
std::string SetWrittenAt(Scratch& scratch, const std::string& name, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, (scratch.Root() + "/" + name).c_str(), times, 0), 0) << name;
  const LocalTime local = scratch.TheDoor().LocalTimeOf(when);
  return DateText(local) + " " + TimeText(local);
}

TEST(WaitingCheck, ListsEachHoldFileWithItsMessagesAddresseesAndLastTime) {
  struct Case {
    const char* what;
    const char* server;
    std::string file;
    std::string contents;
    std::string expected;  // after "FILE: held replies: ", before " (N bytes)"
    std::string release;
  };
  const std::string two = Message("N0CALL@W1BBS.NA", "Accepted > D1 A.TXT") +
                          Message("K1ABC@W1BBS.NA", "Accepted > W") +
                          Message("N0CALL@W1BBS.NA", "Split # 2 > D1 A.TXT");
  std::string five;
  for (const char* call : {"A1A", "B2B", "C3C", "D4D", "E5E"}) five += Message(std::string(call) + "@X", "W");
  const std::vector<Case> cases = {
      {"messages to two requesters, a reply in two parts", "", "2000.OUT", two,
       "3 messages to N0CALL@W1BBS.NA (2), K1ABC@W1BBS.NA", "orvatrix --release 2000"},
      {"a torn message after the last whole one is no message", "", "2000.OUT",
       Message("N0CALL@W1BBS.NA", "W") + "SP K1ABC < REQFIL\r\nAcc", "1 message to N0CALL@W1BBS.NA",
       "orvatrix --release 2000"},
      {"more requesters than are named", "", "1500.OUT", five, "5 messages to A1A@X, B2B@X, C3C@X and 2 others",
       "orvatrix --release 1500"},
      {"a hold file in lower case, of another server", "/XITEMS", "750.out", Message("W9NEW", "W"),
       "1 message to W9NEW", "orvatrix --release 750 /XITEMS"},
      {"an empty hold file", "", "2000.OUT", "", "0 messages", "orvatrix --release 2000"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    scratch.Write(c.file, c.contents);
    scratch.Write("02000.OUT", Message("NOT@HELD", "W"));
    scratch.Write("NOTES.OUT", "not a hold file");
    const std::string when = SetWrittenAt(scratch, c.file, 788918399);
    const CheckReport report = CheckSetup(scratch.TheDoor(), c.server);
    std::vector<std::string> held;
    for (const Finding& finding : report.Findings) {
      if (finding.Text.rfind("held replies", 0) == 0) held.push_back(FindingLine(finding));
    }
    const std::string expected = c.file + ": held replies: " + c.expected + " (" + std::to_string(c.contents.size()) +
                                 (c.contents.size() == 1 ? " byte" : " bytes") + "), the last held " + when +
                                 "; release them with " + c.release + ", or delete the file";
    EXPECT_EQ(held, std::vector<std::string>{expected}) << c.what;
  }
}

TEST(WaitingCheck, ReportsWhatAHandOverOrAReleaseTookAndDidNotFinish) {
  Scratch scratch;
  testing::SetupSpec spec;
  spec.ServerDir = "SRV\\";
  scratch.WriteSetup(spec);
  const std::string replies = Message("N0CALL", "W") + Message("K1ABC", "W");
  scratch.Write(".REQFIL.OUT.handing", replies);
  scratch.Write("SRV/.ORVA.LOG.handing", Message("N0BBS", "ORVA log >12-31-1994 23:59:59"));
  scratch.Write(".REQFIL.held", Message("W9NEW@HOLD", "W"));
  const CheckReport report = CheckSetup(scratch.TheDoor(), "");
  const std::string handing =
      " taken by a hand-over that did not finish (killed, or the hand-over file's directory could not be written); "
      "the next hand-over gives them to the BBS before anything newer";
  EXPECT_EQ(LinesAbout(report, ".REQFIL.OUT.handing"),
            std::vector<std::string>{".REQFIL.OUT.handing: 2 messages to N0CALL, K1ABC (" +
                                     std::to_string(replies.size()) + " bytes)" + handing});
  EXPECT_EQ(LinesAbout(report, "SRV\\.ORVA.LOG.handing").size(), 1u);
  EXPECT_EQ(LinesAbout(report, ".REQFIL.held"),
            std::vector<std::string>{".REQFIL.held: 1 message to W9NEW@HOLD (" +
                                     std::to_string(Message("W9NEW@HOLD", "W").size()) +
                                     " bytes) taken by a release that did not finish; the next release puts them into "
                                     "the output file first"});
  EXPECT_TRUE(RunWouldServe(report)) << "a run serves beside them";
}

}  // namespace
}  // namespace orvatrix
