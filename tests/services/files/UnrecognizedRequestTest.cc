// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(UnrecognizedRequest, RepliesWithTheDefaultAdviceOrTheServersOwn) {
  struct Case {
    const char* commandLine;
    std::optional<std::string> advice;  // written as <server>.ERR
    std::vector<std::string> reply;
    const char* what;
  };
  const Case cases[] = {
      {"",
       std::nullopt,
       {"SP N0CALL@H.NA < REQFIL", "Not recognized > HELLO",
        "REQFIL @ N0BBS has found a message from you we cannot process ", "",
        "  Possibly your request is not formatted properly, please try again",
        "  or send another Request with a Subject INFO ", "", kBanner, "", "/EX"},
       "no advice file"},
      {"",
       "Send INFO for help\r\n/EX is a command\r\n",
       {"SP N0CALL@H.NA < REQFIL", "Not recognized > HELLO",
        "REQFIL @ N0BBS has found a message from you we cannot process ", "Send INFO for help", " /EX is a command",
        "", kBanner, "", "/EX"},
       "the advice file replaces all three lines"},
      {"",
       "",
       {"SP N0CALL@H.NA < REQFIL", "Not recognized > HELLO",
        "REQFIL @ N0BBS has found a message from you we cannot process ", "", kBanner, "", "/EX"},
       "an empty advice file gives no advice"},
      {"/XFILESRV",
       "Ask the sysop\r\n",
       {"SP N0CALL@H.NA < REQFIL", "Not recognized > HELLO",
        "FILESRV @ N0BBS has found a message from you we cannot process ", "Ask the sysop", "", kBanner, "", "/EX"},
       "another server names itself and reads its own advice"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    const std::string server = *c.commandLine ? std::string(c.commandLine).substr(2) : "REQFIL";
    if (c.advice) scratch.Write(server + ".ERR", *c.advice);
    // Held requesters still get this reply in the output file.
    scratch.Write("ORVAPART.CFG", ".NA 2000 HOLD\r\n");
    scratch.Write(server + ".IN", Crlf({"SP REQFIL < N0CALL ", "Hello", "R:1 @:H.NA", "/EX"}));
    ASSERT_EQ(scratch.Run(c.commandLine), 0) << c.what;
    EXPECT_EQ(scratch.Read(server + ".OUT"), Crlf(c.reply)) << c.what;
    EXPECT_FALSE(scratch.Exists("2000.OUT")) << c.what;
  }
}

TEST(UnrecognizedRequest, AnEmptySubjectWithAnEmptyBody) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < N0CALL ", "", "/EX"}));
  ASSERT_EQ(scratch.Run(), 0);
  EXPECT_EQ(scratch.Read("REQFIL.OUT").substr(0, 42), "SP N0CALL < REQFIL\r\nNot recognized > \r\nREQ");
}

}  // namespace
}  // namespace orvatrix
