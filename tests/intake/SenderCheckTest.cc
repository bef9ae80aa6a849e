// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SenderCheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/HostDoor.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using namespace std::string_literals;
using testing::Crlf;
using testing::Scratch;

TEST(SenderCheck, GreetsByTheNameWithCapitalsAfterBlanks) {
  struct Case {
    std::string listed, greeting;
    const char* what;
  };
  const Case cases[] = {
      {"JOHN", "John", "upper case"},
      {"mary ann", "Mary Ann", "capital after each blank"},
      {"", "", "no name"},
      {"O'NEIL-SMITH", "O'neil-smith", "only blanks start a word"},
      {" LEADING", " Leading", "a leading blank starts the next word"},
  };
  for (const Case& c : cases) EXPECT_EQ(GreetingName(c.listed), c.greeting) << c.what;
}

TEST(SenderCheck, AListedCallGetsItsNameAndAHostWithoutCallbookChangesNothing) {
  Scratch scratch;
  std::string call = "n0call", name = "Earlier";
  CheckSender(scratch.TheDoor(), call, name);
  EXPECT_EQ(call, "n0call") << "no callbook: the call is kept as written";
  EXPECT_EQ(name, "Earlier");

  scratch.SetCallbook({{"N0CALL", "MARY ANN"}});
  CheckSender(scratch.TheDoor(), call, name);
  EXPECT_EQ(call, "N0CALL");
  EXPECT_EQ(name, "Mary Ann");
  call = "w9none";
  CheckSender(scratch.TheDoor(), call, name);
  EXPECT_EQ(call, "W9NONE") << "a callbook upper-cases every call";
  EXPECT_EQ(name, "") << "a call the callbook does not list has no name";
}

TEST(SenderCheck, TheCallbookFileListsCallsAndNames) {
  EXPECT_EQ(ParseCallbook("# registered users\n\nn0call   Mary Ann Example  \r\nK1ABC Bob\nK1ABC Second\n"
                          "  W2XYZ\nK3NUL Ann\0Other\n"s),
            (std::map<std::string, std::string>{
                {"N0CALL", "Mary Ann Ex"}, {"K1ABC", "Bob"}, {"W2XYZ", ""}, {"K3NUL", "Ann"}}))
      << "names cut to 11 characters and before a NUL; the first line of a call counts";

  Scratch scratch;
  scratch.Write("calls.txt", "n0call Mary\n");
  std::string warning;
  HostDoor door;
  EXPECT_TRUE(ReadCallbookFile(door, scratch.Root() + "/calls.txt", warning));
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(ReadCallbookFile(door, scratch.Root() + "/none.txt", warning));
  EXPECT_EQ(warning, "callbook file " + scratch.Root() + "/none.txt cannot be read (No such file or directory); "
                     "replies carry no names");
  EXPECT_EQ(door.UseCallbookFile(scratch.Root() + "/calls.txt"), "");
  EXPECT_EQ(door.LookUpName("N0CALL"), "Mary");
  EXPECT_EQ(door.LookUpName("N0NONE"), "");
}

TEST(SenderCheck, AWholeRunGreetsAndUpperCasesTheCall) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.SetCallbook({{"N0CALL", "MARY ANN"}});
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < n0call ", "hello", "/EX", "SP REQFIL < w9none ", "hello", "/EX"}));
  ASSERT_EQ(scratch.Run(), 0);
  const std::string output = scratch.Read("REQFIL.OUT");
  EXPECT_NE(output.find("SP N0CALL < REQFIL\r\nNot recognized > HELLO\r\nSorry, Mary Ann\r\n"), std::string::npos);
  EXPECT_NE(output.find("SP W9NONE < REQFIL\r\nNot recognized > HELLO\r\nREQFIL @ N0BBS"), std::string::npos)
      << "an unlisted call gets no apology line";
  EXPECT_NE(scratch.Read("ORVA.LOG").find("  N0CALL HELLO ** Not recognized  **"), std::string::npos);
}

}  // namespace
}  // namespace orvatrix
