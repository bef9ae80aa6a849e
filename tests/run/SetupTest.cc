// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(Setup, CutsDatabaseRecordsIntoTheirFieldsOrSaysWhyNot) {
  struct Case {
    const char* record;
    RecordRefusal refusal;
    const char* name;
    const char* path;
    const char* description;
    const char* what;
  };
  const Case cases[] = {
      {"1~ D1 ~ C:\\FILES\\ ~ General files", RecordRefusal::None, "D1", "C:\\FILES\\", "General files",
       "the usual record"},
      {"1~ D1 ~ P\\ ~ a ~ b  ", RecordRefusal::None, "D1", "P\\", "a ~ b  ", "description keeps ~ and trailing blanks"},
      {"1~ D1 ~ P\\ ~ ", RecordRefusal::None, "D1", "P\\", "", "record ending after the third ~"},
      {"1~ D1 ~ P\\ ~", RecordRefusal::EndsBeforeDescription, "", "", "", "record ending before the description"},
      {"1~ D1", RecordRefusal::NoBlankEndsName, "", "", "", "no blank after the name"},
      {"", RecordRefusal::NoBlankEndsName, "", "", "", "an empty record"},
      {"1~ D1 ~ P\\", RecordRefusal::NoBlankEndsPath, "", "", "", "no blank after the path"},
      {"1~  D1 ~ P\\ ~ x", RecordRefusal::None, "", "P\\", "x", "a second blank cuts an empty name"},
      {"1~GEN ~ P\\ ~ x", RecordRefusal::None, "EN", "P\\", "x", "no blank after the first ~ loses a letter"},
  };
  for (const Case& c : cases) {
    DatabaseEntry entry;
    EXPECT_EQ(ParseDatabaseRecord(c.record, entry), c.refusal) << c.what;
    EXPECT_EQ(RecordRefusalText(c.refusal).empty(), c.refusal == RecordRefusal::None) << c.what;
    EXPECT_EQ(entry.Name, c.name) << c.what;
    EXPECT_EQ(entry.Path, c.path) << c.what;
    EXPECT_EQ(entry.Description, c.description) << c.what;
  }
}

// The loader's refusal names the line and the reason that --check and the
// run's own message repeat.
TEST(Setup, SaysWhereAndWhyItRefusesTheFile) {
  const std::vector<std::string> head = {"REQFIL", "N0BBS", "", "", "", "", "", "", "20000", "5000", "", ""};
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), rest.begin(), rest.end());
    return Crlf(lines);
  };
  struct Case {
    const char* what;
    std::string file;  // "": no file
    bool loaded;
    size_t line;
    std::string why;
  };
  const Case cases[] = {
      {"no file", "", false, 0, "not found in the working directory"},
      {"a file of one line", " ", false, 2,
       "missing line (the BBS's call); the setup has 13 lines before its database records"},
      {"twelve lines", Crlf(head), false, 13,
       "missing line (the number of databases); the setup has 13 lines before its database records"},
      {"three records announced, two there", with({"3", "1~ A ~ P\\ ~ a", "2~ B ~ P\\ ~ b"}), false, 16,
       "the file ends before database record 3 of 3"},
      {"a record without the blank after its path", with({"2", "1~ A ~ P\\ ~ a", "2~ B ~ P\\"}), false, 15,
       "record does not follow the layout \"n~ NAME ~ PATH ~ Description\": no blank ends the path"},
      {"two good records", with({"2", "1~ A ~ P\\ ~ a", "2~ B ~ P\\ ~ b"}), true, 0, ""},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    if (!c.file.empty()) scratch.Write("ORVACONF.CFG", c.file);
    RunState state(scratch.TheDoor());
    const SetupLoad load = LoadSetup(state);
    EXPECT_EQ(load.Loaded, c.loaded) << c.what;
    EXPECT_EQ(load.Line, c.line) << c.what;
    EXPECT_EQ(load.Why, c.why) << c.what;
  }
}

// A server directory is a prefix; one that names a directory but lacks its
// separator gets one, so that the logs go inside it. Any other value stays as
// written.
TEST(Setup, GivesAnExistingServerDirectoryItsSeparator) {
  struct Case {
    const char* written;
    const char* used;
  };
  const Case cases[] = {
      {"", ""},
      {"SRV", "SRV\\"},
      {"srv", "srv\\"},
      {"SRV/", "SRV/"},
      {"SRV\\", "SRV\\"},
      {"SRV/INNER", "SRV/INNER/"},
      {"SRV\\INNER", "SRV\\INNER\\"},
      {"MISSING", "MISSING"},
      {"SRV/LOG", "SRV/LOG"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.MakeDirectory("SRV/INNER");
    scratch.Write("ORVACONF.CFG",
                  Crlf({"REQFIL", "N0BBS", "", "", "", "", "", "", "20000", "5000", c.written, "", "0"}));
    EXPECT_EQ(scratch.State().Context.Setup.ServerDir, c.used) << c.written;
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
    EXPECT_EQ(state.Context.Setup.SizeLimit, c.expectedLimit) << c.sizeLimit;
    EXPECT_EQ(state.Context.Setup.PartSize, c.expectedPart) << c.partSize;
    EXPECT_EQ(state.Context.Setup.ServerDir, "SRV\\");
    EXPECT_EQ(state.Context.DatabaseEnd, 1);
  }
}

TEST(Setup, ARunWritesItsLogsInsideAServerDirectoryWrittenWithoutSeparator) {
  Scratch scratch;
  scratch.MakeDirectory("server");
  testing::SetupSpec setup;
  setup.ServerDir = "server";
  scratch.WriteSetup(setup);
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < N0CALL ", "HELP", "", "/EX"}));
  EXPECT_EQ(scratch.Run(), kExitRegular);
  EXPECT_TRUE(scratch.Exists("server/ORVA.LOG"));
  EXPECT_TRUE(scratch.Exists("server/ORVATRIX.TRL")) << "the trailer created empty goes inside too";
  for (const std::string& name : scratch.List()) EXPECT_FALSE(name.starts_with("server") && name != "server") << name;
}

TEST(Setup, LoadsAtMostFiftyDatabases) {
  Scratch scratch;
  std::vector<std::string> lines = {"REQFIL", "N0BBS", "", "", "", "", "", "", "1", "1", "", "", "60"};
  for (int i = 1; i <= 50; ++i) lines.push_back(std::to_string(i) + "~ D" + std::to_string(i) + " ~ P\\ ~ d");
  scratch.Write("ORVACONF.CFG", Crlf(lines));
  RunState& state = scratch.State();
  EXPECT_EQ(state.Context.DatabaseEnd, 51);
  EXPECT_EQ(state.Context.Databases[50].Name, "D50");
  EXPECT_EQ(state.Context.Databases[51].Name, "") << "the entry at DatabaseEnd stays empty";
}

}  // namespace
}  // namespace orvatrix
