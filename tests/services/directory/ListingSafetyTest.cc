// SPDX-License-Identifier: GPL-3.0-or-later
// Patterns from strangers: a listing shows files of the database directory and
// of its upload subdirectory only, whatever the pattern says.
#include <gtest/gtest.h>

#include "services/directory/DirectoryService.h"
#include "services/directory/DirectoryTestSupport.h"

namespace orvatrix {
namespace {

using namespace testing;

TEST(DirectoryListingSafety, NoPatternReachesOutsideTheDatabaseAndItsUploads) {
  struct Case {
    std::string criteria;
    const char* result;
    const char* listed;  // a name the listing shows, or "" when nothing is listed
  };
  const Case cases[] = {
      {"*.*", "OK", "IN.TXT"},
      {"UPL", "OK", "UP.TXT"},
      {"..\\*.*", "OK", "UP.TXT"},  // what stands before the backslash is not used
      {"\\\\*.*", "OK", "UP.TXT"},
      {"C:\\*.*", "OK", "UP.TXT"},
      {"..", "None found ", ""},
      {"X\\..", "None found ", ""},
      {"X\\..\\*.*", "None found ", ""},
      {"UPL\\..\\*.*", "None found ", ""},
      {"UPL\\..\\..\\*.*", "None found ", ""},
      {"../*.*", "None found ", ""},
      {"X\\../../*", "None found ", ""},
      {"X\\UPL/../..", "None found ", ""},
      {"/*.*", "None found ", ""},
      {"/ETC/*", "None found ", ""},
      {"\\*.*", "None found ", ""},
      {"X\\\\*.*", "None found ", ""},
      {"X\\/ETC/*", "None found ", ""},
      {"X\\SUB\\*.*", "None found ", ""},
      {"SUB/*.*", "None found ", ""},
      {"X\\UPL", "None found ", ""},
      {"UPL\\UPL\\*.*", "None found ", ""},
      {"UPL\\SUB\\*", "None found ", ""},
  };
  const char* outside[] = {"OUTSIDE.TXT", "OTHER.TXT", "ROOTFILE.TXT", "DEEP.TXT", "DEEPER.TXT",
                           "UPDEEP.TXT",  "ORVACONF",  "passwd",       "hosts"};
  for (const Case& c : cases) {
    Scratch scratch;
    SetupSpec setup;
    setup.Databases = {{"Disk1", "LIB\\D1\\", "First disk"}, {"Disk2", "LIB\\D2\\", "Second disk"}};
    scratch.WriteSetup(setup);
    scratch.Write("ROOTFILE.TXT", "r");
    scratch.Write("LIB/OUTSIDE.TXT", "o");
    scratch.Write("LIB/D2/OTHER.TXT", "o");
    scratch.Write("LIB/D1/IN.TXT", "i");
    scratch.Write("LIB/D1/SUB/DEEP.TXT", "d");
    scratch.Write("LIB/D1/UPL/UP.TXT", "u");
    scratch.Write("LIB/D1/UPL/UPL/DEEPER.TXT", "d");
    scratch.Write("LIB/D1/UPL/SUB/UPDEEP.TXT", "d");
    RunState& state = scratch.State();
    PrepareRequest(state, "W DISK1 " + c.criteria);
    EXPECT_EQ(AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {"DISK1", c.criteria, false}).Result,
              c.result)
        << c.criteria;
    const std::string reply = scratch.Read("REQFIL.OUT");
    for (const char* name : outside) {
      EXPECT_EQ(reply.find(name), std::string::npos) << c.criteria << " shows " << name << ":\n" << reply;
    }
    if (*c.listed != '\0') {
      EXPECT_NE(reply.find(c.listed), std::string::npos) << c.criteria << ":\n" << reply;
    }
  }
}

}  // namespace
}  // namespace orvatrix
