// SPDX-License-Identifier: GPL-3.0-or-later
// The size rule of the subject search at hand-computed lengths. The reply to
// "WHAT" from the requester A starts with 86 characters: "SP A < REQFIL" (13),
// "Accepted > WHAT" (15), the heading "From the REQFIL database on 12-31-1994 at
// 23:59:59" (50) and an empty line, each with CR LF. Every subject line
// ":Entry001" takes 11, every trailer line "Trail001" 10. A cut to message 2
// takes 92 with the subject WHAT: "Continued in split  2" (21), "/EX",
// "SP A < REQFIL", "Orvapart # 2  > WHAT" (20), "Continued from split  1" (23)
// and an empty line.
#include <gtest/gtest.h>

#include <cstdio>

#include "services/database/SubjectSearchTesting.h"

namespace orvatrix {
namespace {

using testing::CutLines;
using testing::Join;
using testing::kDateAndTime;
using testing::kHeader;
using testing::Scratch;
using testing::SearchReply;
using testing::SubjectRequest;
using testing::WholeReply;

std::string Numbered(const char* stem, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%03d", stem, n);
  return text;
}

// Marker lines "Subject:Entry001" and on, each followed by one ordinary line.
std::string SubjectDatabase(int entries) {
  std::string text;
  for (int n = 1; n <= entries; ++n) text += "Subject:" + Numbered("Entry", n) + "\r\nabout it\r\n";
  return text;
}

std::vector<std::string> Subjects(int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n <= to; ++n) lines.push_back(":" + Numbered("Entry", n));
  return lines;
}

std::vector<std::string> TrailerLines(int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n <= to; ++n) lines.push_back(Numbered("Trail", n));
  return lines;
}

const std::vector<std::string> kWhatStart = {kHeader, "Accepted > WHAT", "From the REQFIL database" + kDateAndTime, ""};

std::vector<std::string> TooLarge(const std::string& subject) {
  return {kHeader, "File too large > " + subject, "The file you have requested is too large for packet messages based",
          "on your Hierarchial address as determined by the sysop at N0BBS", ""};
}

struct Case {
  const char* what;
  std::string database;
  int trailerLines;
  SubjectRequest request;
  std::vector<std::string> expected;
};

void Check(const Case& c) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.DAT", c.database);
  std::string trailer;
  for (const std::string& line : TrailerLines(1, c.trailerLines)) trailer += line + "\r\n";
  scratch.Write("ORVATRIX.TRL", trailer);
  EXPECT_EQ(SearchReply(scratch, c.request), WholeReply(c.expected)) << c.what;
}

TEST(SubjectSizeRule, SubjectListsAndTheirTrailers) {
  const Case cases[] = {
      // 86 + 6 * 11 = 152 reaches 152 exactly: cut, 244. 244 + 6 * 11 = 310
      // reaches 304: cut, 402; 424 after the last subject stays below 456.
      {"cuts at multiples of the part size, counted over the whole reply", SubjectDatabase(14), 0,
       {"WHAT", "", 10000, 152},
       Join({kWhatStart, Subjects(1, 6), CutLines(2, "WHAT"), Subjects(7, 12), CutLines(3, "WHAT"), Subjects(13, 14),
             {""}})},
      // 86 + 3 * 11 + 2 = 121 after the list; the third trailer line makes 151.
      {"a cut in the trailer puts an empty line before its label", SubjectDatabase(3), 4, {"WHAT", "", 10000, 150},
       Join({kWhatStart, Subjects(1, 3), {""}, TrailerLines(1, 3), {""}, CutLines(2, "WHAT"), TrailerLines(4, 4)})},
      // 97, then 108: cut, 200; 211: cut, 303; 314 passes 250. The notice (173)
      // and its trailer stay below the next cut at 300.
      {"too large: the list and its cuts are dropped, the trailer comes whole", SubjectDatabase(10), 2,
       {"WHAT", "", 250, 100}, Join({TooLarge("WHAT"), TrailerLines(1, 2)})},
      // 121 after the list, 131 after the first trailer line, 141 passes 140.
      {"a trailer that passes the limit comes again, whole, after the notice", SubjectDatabase(3), 4,
       {"WHAT", "", 140, 5000}, Join({TooLarge("WHAT"), TrailerLines(1, 4)})},
      // The fifth subject makes 141. After the notice (173) the limit no longer
      // applies but the cuts do: the 13th trailer line makes 303.
      {"after a notice a trailer longer than the limit is added once, with its cuts", SubjectDatabase(10), 30,
       {"WHAT", "", 140, 300},
       Join({TooLarge("WHAT"), TrailerLines(1, 13), {""}, CutLines(2, "WHAT"), TrailerLines(14, 30)})},
      {"the not-found notice keeps a trailer longer than the limit", SubjectDatabase(10), 30,
       {"ITEM 77", "", 140, 5000},
       Join({{kHeader, "None found > REQFIL ITEM 77", "A search of the REQFIL Listings at N0BBS" + kDateAndTime,
              "for { ITEM 77  } found no data matching your criteria", ""},
             TrailerLines(1, 30)})},
      {"the apology in the too-large notice", SubjectDatabase(10), 0, {"WHAT", "Al", 140, 5000},
       {kHeader, "File too large > WHAT", "Sorry, Al", "The file you have requested is too large for packet messages based",
        "on your Hierarchial address as determined by the sysop at N0BBS", ""}},
  };
  for (const Case& c : cases) Check(c);
}

// An entry for "ITEM 5" starts at 88 ("Accepted > ITEM 5" is 17); its marker
// line "Subject: 5 Big" makes 104, and each "Line0001" adds 10. The rule is
// applied before each line after the marker line.
std::string BigEntry(int lines) {
  std::string text = "Subject: 1 Small\r\nsmall\r\nSubject: 5 Big\r\n";
  for (int n = 1; n <= lines; ++n) text += Numbered("Line0", n) + "\r\n";
  return text + "Subject: 6 Next\r\nnext\r\n";
}

std::vector<std::string> BigEntryLines(int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n <= to; ++n) lines.push_back(Numbered("Line0", n));
  return lines;
}

const std::vector<std::string> kItemStart = {kHeader, "Accepted > ITEM 5", "From the REQFIL database" + kDateAndTime, "",
                                             "Subject: 5 Big"};

TEST(SubjectSizeRule, EntriesAreMeasuredBeforeEachLine) {
  const Case cases[] = {
      // Before the fourth line the text holds 134, not more than 134: the line
      // is added, and nothing measures the 144 after it.
      {"the last line may take the entry past the limit", BigEntry(4), 0, {"ITEM 5", "", 134, 5000},
       Join({kItemStart, BigEntryLines(1, 4)})},
      {"a fifth line finds 144 and gives the notice", BigEntry(5), 0, {"ITEM 5", "", 134, 5000},
       TooLarge("ITEM 5")},
      {"the first trailer line measures the entry's last line", BigEntry(4), 1, {"ITEM 5", "", 134, 5000},
       Join({TooLarge("ITEM 5"), TrailerLines(1, 1)})},
      // 124 has reached 120 before the third line: the cut comes before it,
      // without an empty line, since no trailer line has been added.
      {"a cut inside an entry comes before the line", BigEntry(4), 0, {"ITEM 5", "", 10000, 120},
       Join({kItemStart, BigEntryLines(1, 2), CutLines(2, "ITEM 5"), BigEntryLines(3, 4)})},
  };
  for (const Case& c : cases) Check(c);
}

// A line that by itself is longer than the size limit is never held: wherever it
// would be added, the reply passes the limit and gets the notice.
TEST(SubjectSizeRule, LinesLongerThanTheLimitAreNeverHeldWhole) {
  const std::string huge(3 * 1024 * 1024, 'x');
  const Case cases[] = {
      {"an entry's last line, even where nothing would measure it", "Subject: 5 Big\r\nshort\r\n" + huge, 0,
       {"ITEM 5", "", 20000, 5000}, TooLarge("ITEM 5")},
      {"a long line inside an entry", "Subject: 5 Big\r\n" + huge + "\r\nafter\r\n", 0, {"ITEM 5", "", 20000, 5000},
       TooLarge("ITEM 5")},
      // The most a line is held by is the limit and one byte: a last line of
      // that length goes, unmeasured, as any last line does; one byte more and
      // it is not held.
      {"a last line of the size limit and one byte, with no trailer", "Subject: 5 Big\r\n" + std::string(201, 'z'), 0,
       {"ITEM 5", "", 200, 5000}, Join({kItemStart, {std::string(201, 'z')}})},
      {"a last line of the size limit and two bytes", "Subject: 5 Big\r\n" + std::string(202, 'z'), 0,
       {"ITEM 5", "", 200, 5000}, TooLarge("ITEM 5")},
      {"a subject line in a list", "Subject: 1 A\r\nSubject:" + huge + "\r\n", 0, {"WHAT", "", 20000, 5000},
       TooLarge("WHAT")},
      {"a matching marker line whose number ends it", "Subject:" + huge + " 5\r\nbody\r\n", 0,
       {"ITEM 5", "", 20000, 5000}, TooLarge("ITEM 5")},
      {"long lines that are not sent are passed over", "Subject:" + huge + " 6\r\n" + huge + "\r\nSubject: 5 Fit\r\nok\r\n",
       0, {"ITEM 5", "", 20000, 5000},
       {kHeader, "Accepted > ITEM 5", "From the REQFIL database" + kDateAndTime, "", "Subject: 5 Fit", "ok"}},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace orvatrix
