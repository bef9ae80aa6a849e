#include "run/Setup.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(Setup, CutsDatabaseRecordsIntoTheirFields) {
  struct Case {
    const char* record;
    bool loads;
    const char* name;
    const char* path;
    const char* description;
    const char* what;
  };
  const Case cases[] = {
      {"1~ D1 ~ C:\\FILES\\ ~ General files", true, "D1", "C:\\FILES\\", "General files", "the usual record"},
      {"1~ D1 ~ P\\ ~ a ~ b  ", true, "D1", "P\\", "a ~ b  ", "description keeps ~ and trailing blanks"},
      {"1~ D1 ~ P\\ ~ ", true, "D1", "P\\", "", "record ending after the third ~"},
      {"1~ D1 ~ P\\ ~", false, "", "", "", "record ending before the description"},
      {"1~ D1", false, "", "", "", "no blank after the name"},
      {"1~ D1 ~ P\\", false, "", "", "", "no blank after the path"},
      {"1~  D1 ~ P\\ ~ x", true, "", "P\\", "x", "a second blank cuts an empty name"},
  };
  for (const Case& c : cases) {
    DatabaseEntry entry;
    EXPECT_EQ(ParseDatabaseRecord(c.record, entry), c.loads) << c.what;
    if (!c.loads) continue;
    EXPECT_EQ(entry.Name, c.name) << c.what;
    EXPECT_EQ(entry.Path, c.path) << c.what;
    EXPECT_EQ(entry.Description, c.description) << c.what;
  }
}

TEST(Setup, ReadsValuesWithTheirFloors) {
  struct Case {
    const char* sizeLimit;
    const char* partSize;
    float expectedLimit;
    float expectedPart;
  };
  const Case cases[] = {
      {"300", "99", 500, 100}, {"501", "100", 501, 100}, {"20000", "4000", 20000, 4000}, {"", "x", 500, 100},
      {" 1 000", "1e3", 1000, 1000},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.Write("ORVACONF.CFG",
                  Crlf({"REQFIL", "N0BBS", "", "", "", "", "", "", c.sizeLimit, c.partSize, "SRV\\", "", "0"}));
    RunState& state = scratch.State();
    EXPECT_EQ(state.Setup.SizeLimit, c.expectedLimit) << c.sizeLimit;
    EXPECT_EQ(state.Setup.PartSize, c.expectedPart) << c.partSize;
    EXPECT_EQ(state.Setup.ServerDir, "SRV\\");
    EXPECT_EQ(state.DatabaseEnd, 1);
  }
}

TEST(Setup, LoadsAtMostFiftyDatabases) {
  Scratch scratch;
  std::vector<std::string> lines = {"REQFIL", "N0BBS", "", "", "", "", "", "", "1", "1", "", "", "60"};
  for (int i = 1; i <= 50; ++i) lines.push_back(std::to_string(i) + "~ D" + std::to_string(i) + " ~ P\\ ~ d");
  scratch.Write("ORVACONF.CFG", Crlf(lines));
  RunState& state = scratch.State();
  EXPECT_EQ(state.DatabaseEnd, 51);
  EXPECT_EQ(state.Databases[50].Name, "D50");
  EXPECT_EQ(state.Databases[51].Name, "") << "the entry at DatabaseEnd stays empty";
}

}  // namespace
}  // namespace orvatrix
