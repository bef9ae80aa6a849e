// Directory requests in whole runs: the dispatcher's arguments reach the
// service and its result texts reach the request log.
#include <gtest/gtest.h>

#include "run/RunServer.h"
#include "services/directory/DirectoryTestSupport.h"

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

}  // namespace
}  // namespace orvatrix
