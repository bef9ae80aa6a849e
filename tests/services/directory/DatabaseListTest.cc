// SPDX-License-Identifier: GPL-3.0-or-later
// The database list, the invalid-directory reply and the frame they share.
#include <gtest/gtest.h>

#include "services/directory/DirectoryService.h"
#include "services/directory/DirectoryTestSupport.h"

namespace orvatrix {
namespace {

using namespace testing;

const std::vector<std::string> kHeadings = {"========  ===========", "DBNAME    DESCRIPTION",
                                            "========  ==========="};
const std::string kListedFrom = "Databases available from REQFIL@N0BBS" + kStamp;

SetupSpec ThreeDatabases() {
  SetupSpec setup;
  setup.Databases = {{"Ham", "HAM\\", "Ham radio programs"},
                     {"VeryLongName", "LONG\\", ""},
                     {"d1", "D1\\", "Files of D1"}};
  return setup;
}

const std::vector<std::string> kThreeRows = {"HAM       Ham radio programs", "VERYLONGN ", "D1        Files of D1"};

TEST(DirectoryDatabaseList, ListsAndRefusesWithTheListTrailer) {
  struct Case {
    const char* what;
    SetupSpec setup;
    std::string subject;
    std::string directoryName;
    std::string senderName;
    std::string result;
    std::vector<std::string> reply;
  };
  const Case cases[] = {
      {"W alone lists every database, long names cut to 9, empty descriptions kept", ThreeDatabases(), "W", "", "",
       "OK", Reply(Lines({{"Accepted > W", kListedFrom}, kHeadings, kThreeRows, {"list trailer"}}))},
      {"a sender name of two characters is greeted", ThreeDatabases(), "W", "", "JO", "OK",
       Reply(Lines({{"Accepted > W", "Hello, JO here is the information you requested", "", kListedFrom},
                    kHeadings,
                    kThreeRows,
                    {"list trailer"}}))},
      {"a one-character name is not greeted", ThreeDatabases(), "W", "", "J", "OK",
       Reply(Lines({{"Accepted > W", kListedFrom}, kHeadings, kThreeRows, {"list trailer"}}))},
      {"no databases: headings only", SetupSpec{}, "WHAT", "", "", "OK",
       Reply(Lines({{"Accepted > WHAT", kListedFrom}, kHeadings, {"list trailer"}}))},
      {"a prefix of a name selects nothing", ThreeDatabases(), "W HA *.*", "HA", "JO", "Invalid directory ",
       Reply(Lines({{"Invalid directory > W HA *.*", "Sorry, JO", "",
                     "You have not selected a valid directory, select from the following", kListedFrom},
                    kHeadings,
                    kThreeRows,
                    {"list trailer"}}))},
      {"without databases every name is invalid", SetupSpec{}, "W D1", "D1", "", "Invalid directory ",
       Reply(Lines({{"Invalid directory > W D1", "You have not selected a valid directory, select from the following",
                     kListedFrom},
                    kHeadings,
                    {"list trailer"}}))},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup(c.setup);
    scratch.Write("LIST.TRL", "list trailer\r\n");
    scratch.Write("WHAT.TRL", "what trailer\r\n");
    RunState& state = scratch.State();
    PrepareRequest(state, c.subject, 20000, 5000, c.senderName);
    EXPECT_EQ(AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {c.directoryName, "", false}).Result,
              c.result)
        << c.what;
    EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")), c.reply) << c.what;
  }
}

TEST(DirectoryDatabaseList, SelectsADatabaseByItsWholeNameWithoutRegardToCase) {
  struct Case {
    const char* directoryName;
    const char* heading;  // the listing heading, or "" for the invalid-directory reply
  };
  const Case cases[] = {
      {"HAM", "Files available in the Ham Directory"},
      {"ham", "Files available in the Ham Directory"},
      {"VERYLONGNAME", "Files available in the VeryLongName Directory"},
      {"VERYLONGN", ""},
      {"HAMS", ""},
      {"D", ""},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup(ThreeDatabases());
    scratch.Write("HAM/A.TXT", "a");
    scratch.Write("LONG/B.TXT", "b");
    RunState& state = scratch.State();
    PrepareRequest(state, std::string("W ") + c.directoryName);
    const std::string result =
        AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {c.directoryName, "", false}).Result;
    const std::string reply = scratch.Read("REQFIL.OUT");
    if (*c.heading == '\0') {
      EXPECT_EQ(result, "Invalid directory ") << c.directoryName;
    } else {
      EXPECT_EQ(result, "OK") << c.directoryName;
      EXPECT_NE(reply.find(c.heading), std::string::npos) << c.directoryName << "\n" << reply;
    }
  }
}

TEST(DirectoryDatabaseList, CutsBeforeTheRowThatPassesThePartSize) {
  // Part size 100 and a greeted name of five characters: the count starts at 45;
  // rows of 30 characters bring it to 75, then 105 (cut before row 2, which
  // opens part 2 uncounted), then 30, 60, 90 for rows 3 to 5, then 120 (cut
  // before row 6, uncounted again), and row 7 counts 30 in part 3.
  SetupSpec setup;
  std::vector<std::string> rows;
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "DB" + std::to_string(i);
    setup.Databases.push_back({name, name + "\\", "Description number " + std::to_string(i)});
    rows.push_back(name + "       Description number " + std::to_string(i));
    ASSERT_EQ(rows.back().size(), 30u);
  }
  Scratch scratch;
  scratch.WriteSetup(setup);
  RunState& state = scratch.State();
  PrepareRequest(state, "W", 20000, 100, "ALICE");
  EXPECT_EQ(AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {"", "", false}).Result, "OK");
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Reply(Lines({{"Accepted > W", "Hello, ALICE here is the information you requested", "", kListedFrom},
                         kHeadings,
                         {rows[0]},
                         Cut(2, "W"),
                         {rows[1], rows[2], rows[3], rows[4]},
                         Cut(3, "W"),
                         {rows[5], rows[6]}})));
}

TEST(DirectoryFrame, SignsWithTheListTrailerTextAndATaglineAndHonoursHold) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("ORVALIST.TRL", "73 de the list server\n");
  scratch.Write("ROTATE.TRL", " 2  \r\nfirst tagline\r\nsecond tagline\r\n");
  RunState& state = scratch.State();
  PrepareRequest(state, "W", 20000, 2000);
  state.Current.Hold = 1;
  EXPECT_EQ(AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {"", "", false}).Result, "OK");
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT")) << "a held requester's reply goes to the hold file only";
  const std::vector<std::string> reply = SplitCrlf(scratch.Read("2000.OUT"));
  ASSERT_GE(reply.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(reply.end() - 5, reply.end()),
            (std::vector<std::string>{"first tagline", "73 de the list server", kBanner, "", "/EX"}));
  EXPECT_EQ(scratch.Read("ROTATE.TRL"), " 3  \r\nfirst tagline\r\nsecond tagline\r\n");
  EXPECT_TRUE(scratch.Exists("LIST.TRL")) << "the list trailer is created empty";
}

}  // namespace
}  // namespace orvatrix
