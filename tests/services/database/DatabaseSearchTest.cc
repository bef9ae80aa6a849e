// SPDX-License-Identifier: GPL-3.0-or-later
// The replies of the subject search for each kind of request, compared whole.
#include "services/database/DatabaseSearch.h"

#include <gtest/gtest.h>

#include "services/database/SubjectSearchTesting.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::kDateAndTime;
using testing::kHeader;
using testing::Scratch;
using testing::SearchReply;
using testing::SubjectRequest;
using testing::WholeReply;

// Lines before the first marker belong to no entry; an indented or lower-case
// "subject:" is an ordinary line; the file's last line has no line end.
const std::string kClubDatabase = Crlf({"Club subject database, kept by N0BBS",
                                        "Subject: 9 Antennas",
                                        "Yagi for 2 m",
                                        " Subject: 14 indented, an ordinary line",
                                        "subject: 14 lower case, an ordinary line",
                                        "Subject: 14 Radios",
                                        "/ex is no command here",
                                        "Handhelds",
                                        "Subject: 20 Keys",
                                        "Straight keys",
                                        "Subject:42",
                                        "Glued to the colon"}) +
                                  "Last line without a line end";
// A word 314 ends with 14, so its entry is the first match for 14.
const std::string kKitsFirst = Crlf({"Subject: 314 Kits", "Kit list", "Subject: 14 Radios", "Radio list"});
const std::string kMarkerLast = Crlf({"Subject: 1 First", "First text"}) + "Subject: 5 Last";
const std::string kNoMarkers = Crlf({"Just text", "subject: 1 lower case", "  Subject: 1 indented"});

const std::string kListTrailer = Crlf({"Send W for this list"});
const std::string kServerTrailer = Crlf({"73 de the sysop", "/AB is guarded too"});
const std::vector<std::string> kListTrailerLines = {"Send W for this list"};
const std::vector<std::string> kServerTrailerLines = {"73 de the sysop", " /AB is guarded too"};

std::vector<std::string> Lines(std::vector<std::string> body, const std::vector<std::string>& trailer) {
  body.insert(body.end(), trailer.begin(), trailer.end());
  return body;
}

std::vector<std::string> NotFound(const std::string& subject, const std::string& sorry, const std::string& criteria) {
  std::vector<std::string> lines = {kHeader, "None found > REQFIL " + subject};
  if (!sorry.empty()) lines.push_back(sorry);
  lines.push_back("A search of the REQFIL Listings at N0BBS" + kDateAndTime);
  lines.push_back("for { " + criteria + " } found no data matching your criteria");
  lines.push_back("");
  return Lines(lines, kServerTrailerLines);
}

TEST(DatabaseSearch, RepliesByKindAgainstTheWholeText) {
  struct Case {
    const char* what;
    const std::string& database;
    std::string subject;
    std::string senderName;
    std::vector<std::string> expected;
  };
  const std::string listHeading = "The following subjects are in the REQFIL database" + kDateAndTime;
  const std::string fromHeading = "From the REQFIL database" + kDateAndTime;
  const Case cases[] = {
      {"W lists every marker line from its colon on, with REQWHAT.TRL", kClubDatabase, "W", "",
       Lines({kHeader, "Accepted > W", listHeading, "", ": 9 Antennas", ": 14 Radios", ": 20 Keys", ":42", ""},
             kListTrailerLines)},
      {"WHAT lists the same under its own heading, with ORVATRIX.TRL", kClubDatabase, "WHAT", "",
       Lines({kHeader, "Accepted > WHAT", fromHeading, "", ": 9 Antennas", ": 14 Radios", ": 20 Keys", ":42", ""},
             kServerTrailerLines)},
      {"WD lists the .DAT files of the server directory without extension", kClubDatabase, "WD", "",
       Lines({kHeader, "Accepted > WD", "The following databases are listed at N0BBS", "On 12-31-1994 at 23:59:59", "",
              "ARCHIVE", "REQFIL", "ham", ""},
             kServerTrailerLines)},
      {"WD is never the not-found notice", kNoMarkers, "WD", "",
       Lines({kHeader, "Accepted > WD", "The following databases are listed at N0BBS", "On 12-31-1994 at 23:59:59", "",
              "ARCHIVE", "REQFIL", "ham", ""},
             kServerTrailerLines)},
      {"a match in the middle: the entry down to the next marker, lines guarded", kClubDatabase, "ITEM 14", "",
       Lines({kHeader, "Accepted > ITEM 14", fromHeading, "", "Subject: 14 Radios", " /ex is no command here",
              "Handhelds"},
             kServerTrailerLines)},
      {"ordinary lines that look like markers belong to the entry", kClubDatabase, "ITEM 9", "",
       Lines({kHeader, "Accepted > ITEM 9", fromHeading, "", "Subject: 9 Antennas", "Yagi for 2 m",
              " Subject: 14 indented, an ordinary line", "subject: 14 lower case, an ordinary line"},
             kServerTrailerLines)},
      {"the last entry, glued to the colon, down to the file's last line", kClubDatabase, "ITEM 42", "",
       Lines({kHeader, "Accepted > ITEM 42", fromHeading, "", "Subject:42", "Glued to the colon",
              "Last line without a line end"},
             kServerTrailerLines)},
      {"a word ends with the number: 314 is the first match for 14", kKitsFirst, "ITEM 14", "",
       Lines({kHeader, "Accepted > ITEM 14", fromHeading, "", "Subject: 314 Kits", "Kit list"}, kServerTrailerLines)},
      {"the number of the last subject word that holds digits", kKitsFirst, "ITEM 3 OR 14", "",
       Lines({kHeader, "Accepted > ITEM 3 OR 14", fromHeading, "", "Subject: 314 Kits", "Kit list"},
             kServerTrailerLines)},
      {"a marker line as the file's last line is sent alone", kMarkerLast, "ITEM 5", "",
       Lines({kHeader, "Accepted > ITEM 5", fromHeading, "", "Subject: 5 Last"}, kServerTrailerLines)},
      {"a greeting for a name of one character, and no apology", kMarkerLast, "ITEM 5", "X",
       Lines({kHeader, "Accepted > ITEM 5", "Hello, X", fromHeading, "", "Subject: 5 Last"}, kServerTrailerLines)},
      {"no match: the notice with two blanks after the number", kClubDatabase, "ITEM 77", "",
       NotFound("ITEM 77", "", "ITEM 77 ")},
      {"no match: the apology for a name of two characters, no greeting", kClubDatabase, "ITEM 77", "Al",
       NotFound("ITEM 77", "Sorry, Al", "ITEM 77 ")},
      {"a number must end its word: 31 does not match 314", kKitsFirst, "ITEM 31", "",
       NotFound("ITEM 31", "", "ITEM 31 ")},
      {"a subject without digits: three blanks before the brace", kClubDatabase, "LIST", "",
       NotFound("LIST", "", "LIST  ")},
      {"no marker lines: W gets the notice with REQWHAT.TRL", kNoMarkers, "W", "",
       Lines({kHeader, "None found > REQFIL W", "A search of the REQFIL Listings at N0BBS" + kDateAndTime,
              "for { W   } found no data matching your criteria", ""},
             kListTrailerLines)},
      {"no marker lines: a number finds nothing", kNoMarkers, "ITEM 1", "",
       NotFound("ITEM 1", "", "ITEM 1 ")},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    scratch.Write("REQFIL.DAT", c.database);
    scratch.Write("ARCHIVE.DAT", "Subject: 1 Old\r\n");
    scratch.Write("ham.dat", "");
    scratch.Write("NOTES.TXT", "not a database");
    scratch.Write("REQWHAT.TRL", kListTrailer);
    scratch.Write("ORVATRIX.TRL", kServerTrailer);
    std::string result;
    EXPECT_EQ(SearchReply(scratch, {c.subject, c.senderName}, &result), WholeReply(c.expected)) << c.what;
    EXPECT_EQ(result, "OK") << c.what;
  }
}

TEST(DatabaseSearch, MissingFilesAndTheHoldFlag) {
  const std::vector<std::string> notFound = {kHeader, "None found > REQFIL W",
                                             "A search of the REQFIL Listings at N0BBS" + kDateAndTime,
                                             "for { W   } found no data matching your criteria", ""};
  {
    Scratch scratch;
    scratch.WriteSetup({});
    EXPECT_EQ(SearchReply(scratch, {"W", ""}), WholeReply(notFound)) << "a database file that cannot be opened";
    EXPECT_EQ(scratch.Read("REQWHAT.TRL"), "") << "the missing trailer file is created empty";
    EXPECT_FALSE(scratch.Exists("ORVATRIX.TRL")) << "only the trailer of this reply is touched";
  }
  {
    Scratch scratch;
    scratch.WriteSetup({});
    scratch.MakeDirectory("REQFIL.DAT");
    EXPECT_EQ(SearchReply(scratch, {"W", ""}), WholeReply(notFound)) << "a database file that cannot be read";
  }
  {
    Scratch scratch;
    scratch.WriteSetup({});
    scratch.Write("REQFIL.DAT", kMarkerLast);
    scratch.Write("REQFIL.OUT", "earlier reply\r\n");
    SearchReply(scratch, {"ITEM 5", "", 20000, 2000, 1});
    EXPECT_FALSE(scratch.Exists("2000.OUT")) << "the hold file is never used";
    EXPECT_EQ(scratch.Read("REQFIL.OUT"),
              "earlier reply\r\n" +
                  WholeReply({kHeader, "Accepted > ITEM 5", "From the REQFIL database" + kDateAndTime, "",
                              "Subject: 5 Last"}))
        << "appended to the output file";
  }
}

TEST(DatabaseSearch, TheServerDirectoryHoldsTheDatabaseAndTheTrailers) {
  Scratch scratch;
  testing::SetupSpec setup;
  setup.ServerDir = "SRV\\";
  scratch.WriteSetup(setup);
  scratch.Write("srv/reqfil.dat", kKitsFirst);
  scratch.Write("srv/other.dat", "");
  scratch.Write("REQFIL.DAT", "Subject: 14 In the current directory, not used\r\n");
  scratch.Write("srv/ORVATRIX.TRL", Crlf({"Server trailer"}));
  EXPECT_EQ(SearchReply(scratch, {"ITEM 14", ""}),
            WholeReply({kHeader, "Accepted > ITEM 14", "From the REQFIL database" + kDateAndTime, "",
                        "Subject: 314 Kits", "Kit list", "Server trailer"}));
  scratch.Write("REQFIL.OUT", "");
  EXPECT_EQ(SearchReply(scratch, {"WD", ""}),
            WholeReply({kHeader, "Accepted > WD", "The following databases are listed at N0BBS",
                        "On 12-31-1994 at 23:59:59", "", "other", "reqfil", "", "Server trailer"}));
}

}  // namespace
}  // namespace orvatrix
