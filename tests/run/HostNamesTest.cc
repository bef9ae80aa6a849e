// SPDX-License-Identifier: GPL-3.0-or-later
// Host names the DOS view cannot hold, a "\" or a control character, as a user's
// upload can bring them: left out of every listing, never found by a request,
// and no run fails on them.
#include <gtest/gtest.h>

#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;
using testing::SetupSpec;

std::string Message(const std::string& call, const std::string& subject) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "R:1 @:H.NA", "/EX"});
}

TEST(HostNames, NamesTheDosViewCannotHoldAreNeitherListedNorFound) {
  Scratch scratch;
  SetupSpec setup;
  setup.Databases = {{"D1", "FILES\\", "General files"}};
  scratch.WriteSetup(setup);
  scratch.Write("FILES/README.TXT", "hello\r\n");
  scratch.Write("FILES/INDEX", "README.TXT the file\r\n");
  scratch.Write("FILES/UPL/GOOD.TXT", "good\r\n");
  scratch.Write("FILES/UPL/BAD\\NAME.TXT", "bad\r\n");
  scratch.Write("FILES/UPL/TAB\tNAME.TXT", "tab\r\n");
  scratch.Write("FILES/CTRL\x01.TXT", "control\r\n");
  scratch.Write("FILES/ctrl\x01.txt", "control\r\n");
  scratch.Write("REQFIL.IN", Message("A", "W D1 UPL") + Message("B", "W D1") + Message("C", "GET D1 CTRL\x01.TXT") +
                                 Message("D", "GET D1 README.TXT"));
  EXPECT_EQ(scratch.Run(), kExitRegular) << scratch.ConsoleErrors;
  EXPECT_FALSE(scratch.Exists("ERROR.LOG"));
  const std::string output = scratch.Read("REQFIL.OUT");
  EXPECT_NE(output.find("GOOD.TXT"), std::string::npos);
  EXPECT_NE(output.find("README.TXT"), std::string::npos);
  EXPECT_EQ(output.find("NAME.TXT"), std::string::npos) << output;
  EXPECT_EQ(output.find("control"), std::string::npos) << "the file is never sent";
  const std::string log = scratch.Read("ORVA.LOG");
  EXPECT_NE(log.find("C@H.NA GET D1 CTRL\x01.TXT ** File not found  **"), std::string::npos) << log;
  EXPECT_NE(log.find("D@H.NA GET D1 README.TXT ** OK **"), std::string::npos) << "later messages are served";
}

}  // namespace
}  // namespace orvatrix
