// SPDX-License-Identifier: GPL-3.0-or-later
// The search of the databases' INDEX files.
#include <gtest/gtest.h>

#include "services/directory/DirectoryService.h"
#include "services/directory/DirectoryTestSupport.h"

namespace orvatrix {
namespace {

using namespace testing;

const std::string kWhatTrailer = "what trailer";
const std::string kSearchStamp = "A search of the database indexes at N0BBS" + kStamp;

std::string DatabaseHeading(const std::string& name) {
  return "In the database  " + name + "             Description ";
}

// Databases D1 and D3 with INDEX files (CR LF and LF line ends), D2 without
// one, and an INDEX file in the current directory that no database names.
struct SearchScratch {
  SearchScratch() {
    SetupSpec setup;
    setup.Databases = {{"Disk1", "D1\\", "First"}, {"Disk2", "D2\\", "Second"}, {"Disk3", "D3\\", "Third"}};
    scratch.WriteSetup(setup);
    scratch.Write("WHAT.TRL", kWhatTrailer + "\r\n");
    scratch.Write("D1/INDEX", Crlf({"ANTENNA.ZIP  Dipole antenna plans", "MODEM.TXT    Packet modem notes", "",
                                    "FILTER.ZIP   Audio filter kit"}));
    scratch.MakeDirectory("D2");
    scratch.Write("D3/INDEX", "TUNER.ZIP    Antenna tuner\nNOISE.TXT    audio  filter, two blanks\n"
                              "/EXTRA.TXT   antenna extras");
    scratch.Write("INDEX", Crlf({"SECRET antenna audio filter modem"}));
  }
  std::vector<std::string> Search(const std::string& subject, const std::string& directoryName,
                                  const std::string& searchText, float sizeLimit = 20000, float partSize = 5000,
                                  const std::string& senderName = "") {
    RunState& state = scratch.State();
    PrepareRequest(state, subject, sizeLimit, partSize, senderName);
    result =
        AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {directoryName, searchText, true}).Result;
    return SplitCrlf(scratch.Read("REQFIL.OUT"));
  }
  Scratch scratch;
  std::string result;
};

TEST(DirectoryIndexSearch, SendsTheMatchingLinesGroupedByDatabase) {
  struct Case {
    const char* what;
    std::string subject;
    std::string searchText;
    std::string senderName;
    std::vector<std::string> reply;
  };
  const Case cases[] = {
      {"case does not matter; a database without INDEX does not appear; a line beginning /EX is guarded",
       "FIND ANTENNA", "ANTENNA", "",
       Reply({"Accepted >FIND ANTENNA", kSearchStamp, "for { ANTENNA } found the following ", "",
              DatabaseHeading("Disk1"), "ANTENNA.ZIP  Dipole antenna plans", "", DatabaseHeading("Disk3"),
              "TUNER.ZIP    Antenna tuner", " /EXTRA.TXT   antenna extras", kWhatTrailer})},
      {"two words match only side by side with one blank", "FIND AUDIO FILTER", "AUDIO FILTER", "",
       Reply({"Accepted >FIND AUDIO FILTER", kSearchStamp, "for { AUDIO FILTER } found the following ", "",
              DatabaseHeading("Disk1"), "FILTER.ZIP   Audio filter kit", kWhatTrailer})},
      {"a match in one database only shows that one, with the greeting", "INDEX PACKET MODEM", "PACKET MODEM", "BOB",
       Reply({"Accepted >INDEX PACKET MODEM", "Hello, BOB here is the information you requested", "", kSearchStamp,
              "for { PACKET MODEM } found the following ", "", DatabaseHeading("Disk1"),
              "MODEM.TXT    Packet modem notes", kWhatTrailer})},
      {"no search text sends every line that is not empty", "INDEX", "", "",
       Reply({"Accepted >INDEX", kSearchStamp, "for {  } found the following ", "", DatabaseHeading("Disk1"),
              "ANTENNA.ZIP  Dipole antenna plans", "MODEM.TXT    Packet modem notes", "FILTER.ZIP   Audio filter kit",
              "", DatabaseHeading("Disk3"), "TUNER.ZIP    Antenna tuner", "NOISE.TXT    audio  filter, two blanks",
              " /EXTRA.TXT   antenna extras", kWhatTrailer})},
      {"no match anywhere", "FIND NOTHERE", "NOTHERE", "BOB",
       Reply({"Accepted > FIND NOTHERE", "Hello, BOB here is the information you requested", "", kSearchStamp,
              "found nothing matching your search criteria of NOTHERE", kWhatTrailer})},
      {"an INDEX that no database names is not read", "FIND SECRET", "SECRET", "",
       Reply({"Accepted > FIND SECRET", kSearchStamp, "found nothing matching your search criteria of SECRET",
              kWhatTrailer})},
  };
  for (const Case& c : cases) {
    SearchScratch s;
    const size_t blank = c.searchText.find(' ');
    const std::string directoryName = c.searchText.substr(0, blank);
    EXPECT_EQ(s.Search(c.subject, directoryName, c.searchText, 20000, 5000, c.senderName), c.reply) << c.what;
    EXPECT_EQ(s.result, "OK") << c.what;
  }
}

const std::vector<std::string> kLimitNotice = {
    "", "The maximum filesize set by the sysop  has been reached,  more files are",
    "probably available if you narrow the search criteria in the next request", ""};

TEST(DirectoryIndexSearch, StopsWhereTheTotalPlus100PassesTheSizeLimit) {
  // Lines of 300 characters and a limit of 1000: totals 300, 600 and 900 pass
  // (900 + 100 is not above 1000), the fourth (1200) ends the search, and the
  // matching line of the next database is never read.
  SearchScratch s;
  std::vector<std::string> lines;
  for (char c : {'a', 'b', 'c', 'd'}) lines.push_back("LONG " + std::string(295, c));
  s.scratch.Write("D1/INDEX", Crlf(lines));
  s.scratch.Write("D3/INDEX", Crlf({"LONG but short"}));
  EXPECT_EQ(s.Search("FIND LONG", "LONG", "LONG", 1000),
            Reply(Lines({{"Accepted >FIND LONG", kSearchStamp, "for { LONG } found the following ", "",
                          DatabaseHeading("Disk1"), lines[0], lines[1], lines[2]},
                         kLimitNotice,
                         {kWhatTrailer}})));
}

TEST(DirectoryIndexSearch, AFirstMatchAlreadyOverTheLimitShowsItsHeadingAndTheNotice) {
  SearchScratch s;
  s.scratch.Write("D1/INDEX", Crlf({"nothing here"}));
  s.scratch.Write("D3/INDEX", Crlf({"WIDE " + std::string(396, 'w')}));  // 401 + 100 > 500
  EXPECT_EQ(s.Search("FIND WIDE", "WIDE", "WIDE", 500),
            Reply(Lines({{"Accepted >FIND WIDE", kSearchStamp, "for { WIDE } found the following ", "",
                          DatabaseHeading("Disk3")},
                         kLimitNotice,
                         {kWhatTrailer}})));
}

TEST(DirectoryIndexSearch, ContinuationsRepeatTheFirstSearchWord) {
  // A greeted name of three characters starts the count at 43; part size 100
  // and matching lines of 30 characters: 73, then 103 (cut before line 2, which
  // opens part 2 uncounted), then 30, 60, 90, then 120 (cut before line 6).
  SearchScratch s;
  std::vector<std::string> lines;
  for (int i = 1; i <= 7; ++i) lines.push_back("audio filter number " + std::to_string(i) + ".........");
  for (const std::string& line : lines) ASSERT_EQ(line.size(), 30u);
  s.scratch.Write("D1/INDEX", Crlf(lines));
  s.scratch.Write("D3/INDEX", "");
  EXPECT_EQ(s.Search("FIND AUDIO FILTER", "AUDIO", "AUDIO FILTER", 20000, 100, "BOB"),
            Reply(Lines({{"Accepted >FIND AUDIO FILTER", "Hello, BOB here is the information you requested", "",
                          kSearchStamp, "for { AUDIO FILTER } found the following ", "", DatabaseHeading("Disk1"),
                          lines[0]},
                         Cut(2, "AUDIO AUDIO FILTER"),
                         {lines[1], lines[2], lines[3], lines[4]},
                         Cut(3, "AUDIO AUDIO FILTER"),
                         {lines[5], lines[6], kWhatTrailer}})));
}

}  // namespace
}  // namespace orvatrix
