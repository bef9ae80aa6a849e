// SPDX-License-Identifier: GPL-3.0-or-later
// Directory requests in whole runs: the dispatcher's arguments reach the
// service and its result texts reach the request log.
#include <gtest/gtest.h>

#include "run/RunServer.h"
#include "services/directory/DirectoryTestSupport.h"
#include "support/ListedDirectory.h"

namespace orvatrix {
namespace {

using namespace testing;

std::string Message(const std::string& subject) {
  return Crlf({"SP REQFIL < N0CALL ", subject, "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA", "", "/EX"});
}

TEST(DirectoryRun, AnswersEachDirectoryRequestAndLogsItsResult) {
  Scratch scratch;
  SetupSpec setup;
  setup.Databases = {{"Disk1", "D1\\", "First disk"}};
  scratch.WriteSetup(setup);
  scratch.Write("D1/README.TXT", "read me");
  scratch.Write("D1/INDEX", Crlf({"README.TXT  About the antenna"}));
  const std::vector<std::string> subjects = {"W", "w disk1", "WHAT DISK1 *.DOC", "W NOSUCH", "find antenna"};
  std::string requests;
  for (const std::string& subject : subjects) requests += Message(subject);
  scratch.Write("REQFIL.IN", requests);
  EXPECT_EQ(scratch.Run(), kExitRegular);

  const std::string log = scratch.Read("ORVA.LOG");
  const std::string from = "12-31-1994 23:59:59  N0CALL@HOMEBBS.#REGION.ST.USA.NA ";
  for (const char* entry : {"W ** OK **", "W DISK1 ** OK **", "WHAT DISK1 *.DOC ** None found  **",
                            "W NOSUCH ** Invalid directory  **", "FIND ANTENNA ** OK **"}) {
    EXPECT_NE(log.find(from + entry), std::string::npos) << entry << "\n" << log;
  }
  std::vector<std::string> subjectLines;
  const std::vector<std::string> out = SplitCrlf(scratch.Read("REQFIL.OUT"));
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i - 1].rfind("SP N0CALL@", 0) == 0) subjectLines.push_back(out[i]);
  }
  EXPECT_EQ(subjectLines, (std::vector<std::string>{"Accepted > W", "Accepted > W DISK1",
                                                     "Accepted > WHAT DISK1 *.DOC", "Invalid directory > W NOSUCH",
                                                     "Accepted >FIND ANTENNA"}));
  EXPECT_NE(scratch.Read("REQFIL.OUT").find("README.TXT   7"), std::string::npos);
  EXPECT_NE(scratch.Read("REQFIL.OUT").find("README.TXT  About the antenna"), std::string::npos);
}

// A directory whose names fill the listing's first chunk of names to within a
// byte (see DirectoryPass): the listing goes through, from the first name in
// byte order, as far as a listing of a directory without an INDEX goes.
TEST(DirectoryRun, AListingOfADirectoryThatFillsAChunkOfNamesGoesThrough) {
  Scratch scratch;
  SetupSpec setup;
  setup.Databases = {{"Disk1", "D1\\", "First disk"}};
  scratch.WriteSetup(setup);
  scratch.MakeDirectory("D1");
  std::vector<std::string> names;
  char name[16];
  for (int n = 0; n < 5041; ++n) {
    std::snprintf(name, sizeof name, "N%07d.TXT", n);
    names.push_back(name);
  }
  names.push_back("ABC");
  for (int n = 0; n < 100; ++n) {
    std::snprintf(name, sizeof name, "Z%07d.TXT", n);
    names.push_back(name);
  }
  scratch.Write("REQFIL.IN", Message("W DISK1"));
  ListedDirectory door(scratch.TheDoor(), "D1/", names, 10);
  EXPECT_EQ(RunServer("", door), kExitRegular);
  EXPECT_NE(scratch.Read("ORVA.LOG").find("W DISK1 ** OK **"), std::string::npos) << scratch.Read("ORVA.LOG");
  const std::string reply = scratch.Read("REQFIL.OUT");
  const size_t tooBig = reply.find("This directory was too big to transmit");
  EXPECT_NE(tooBig, std::string::npos);
  EXPECT_LT(tooBig, reply.find("\r\nABC "));
  EXPECT_LT(reply.find("\r\nABC "), reply.find("N0000000.TXT")) << "the names in byte order";
}

}  // namespace
}  // namespace orvatrix
