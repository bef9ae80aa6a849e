// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs at the edges of the size rules, each row one request file in a
// fresh server: a reply that reaches a limit exactly beside one that passes it
// by one byte, the last file a lettered series can have, and a signature that
// belongs to one request only.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;
using testing::SetupSpec;
using testing::SplitCrlf;

// A message from A with no routing lines: every reply begins "SP A < REQFIL".
std::string Message(const std::string& subject) { return Crlf({"SP REQFIL < A ", subject, "/EX"}); }

std::string Numbered(const char* stem, int n) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%03d", stem, n);
  return text;
}

// The entry for ITEM 5: its reply text holds 88 characters before the marker
// line "Subject: 5 Big" (SP A < REQFIL, Accepted > ITEM 5, the heading and an
// empty line, each with CR LF), 104 after it, and each line "Line0001" adds 10.
// The rules are applied before each line after the marker line.
std::string BigEntry(int lines) {
  std::string text = "Subject: 1 Small\r\nsmall\r\nSubject: 5 Big\r\n";
  for (int n = 1; n <= lines; ++n) text += Numbered("Line0", n) + "\r\n";
  return text + "Subject: 6 Next\r\nnext\r\n";
}

// The reply lines with each run of lines that begin with `filler` shown as its
// first and last line: "Line0001..Line0040".
std::vector<std::string> Shape(const std::string& output, const std::string& filler) {
  std::vector<std::string> shape;
  bool inRun = false;
  for (const std::string& line : SplitCrlf(output)) {
    const bool isFiller = !filler.empty() && line.rfind(filler, 0) == 0;
    if (isFiller && inRun) {
      shape.back() = shape.back().substr(0, shape.back().find("..")) + ".." + line;
      continue;
    }
    inRun = isFiller;
    shape.push_back(line);
  }
  return shape;
}

// Four files listed in one row of four 20-character cells: the count starts at
// 120 and reaches 200 with the fourth.
std::vector<std::pair<std::string, std::string>> FourFiles() {
  return {{"FILES/A.TXT", "a"}, {"FILES/B.TXT", "bb"}, {"FILES/C.TXT", "ccc"}, {"FILES/D.TXT", "dddd"}};
}

// PROG.ZIA to PROG.ZIZ, and PROG.ZI[ after them, whose letter no series reaches.
std::vector<std::pair<std::string, std::string>> SeriesToZ() {
  std::vector<std::pair<std::string, std::string>> files;
  for (char letter = 'A'; letter <= '['; ++letter) {
    files.push_back({std::string("FILES/PROG.ZI") + letter, std::string("part ") + letter + "\r\n"});
  }
  return files;
}

const std::vector<std::string> kItemStart = {"", "", "SP A < REQFIL", "Accepted > ITEM 5",
                                             "From the REQFIL database on 12-31-1994 at 23:59:59", "", "Subject: 5 Big"};
const std::vector<std::string> kListingStart = {
    "SP A < REQFIL", "Accepted > W D1", "Files available in the D1 Directory at N0BBS on 12-31-1994 at 23:59:59", ""};
const std::string kFourCells = "A.TXT        1      B.TXT        2      C.TXT        3      D.TXT        4     ";
const std::string kBanner = "Orvatrix V2.13A file server";

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// One reply per file from PROG.ZIA to PROG.ZIZ; the follow-on replies have no
// empty line before the signature.
std::vector<std::string> SeriesToZReplies() {
  std::vector<std::string> lines;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    lines.insert(lines.end(), {"SP A < REQFIL", std::string("Accepted > D1 PROG.ZI") + letter, std::string("part ") + letter});
    if (letter == 'A') lines.push_back("");
    lines.insert(lines.end(), {kBanner, "", "/EX"});
  }
  return lines;
}

struct Row {
  const char* what;
  std::string sizeLimit, partSize;
  std::vector<std::pair<std::string, std::string>> files;
  std::string requests;
  std::string filler;
  std::vector<std::string> expected;
};

TEST(BoundaryRun, RepliesAtTheEdgesOfTheirLimits) {
  const std::vector<Row> rows = {
      {"a database entry that reaches the size limit exactly", "504", "5000", {{"REQFIL.DAT", BigEntry(41)}},
       Message("ITEM 5"), "Line0", Join({kItemStart, {"Line0001..Line0041", kBanner, "/EX"}})},
      {"a database entry one byte over the size limit", "503", "5000", {{"REQFIL.DAT", BigEntry(41)}},
       Message("ITEM 5"), "Line0",
       {"", "", "SP A < REQFIL", "File too large > ITEM 5",
        "The file you have requested is too large for packet messages based",
        "on your Hierarchial address as determined by the sysop at N0BBS", "", kBanner, "/EX"}},
      {"a database reply that reaches the cut length exactly", "20000", "504", {{"REQFIL.DAT", BigEntry(41)}},
       Message("ITEM 5"), "Line0",
       Join({kItemStart,
             {"Line0001..Line0040", "Continued in split  2", "/EX", "SP A < REQFIL", "Orvapart # 2  > ITEM 5",
              "Continued from split  1", "", "Line0041", kBanner, "/EX"}})},
      {"a database reply one byte short of the cut length", "20000", "505", {{"REQFIL.DAT", BigEntry(41)}},
       Message("ITEM 5"), "Line0", Join({kItemStart, {"Line0001..Line0041", kBanner, "/EX"}})},
      {"a listing whose count reaches the part size exactly", "20000", "200", FourFiles(), Message("W D1"), "",
       Join({kListingStart, {kFourCells, "", kBanner, "", "/EX"}})},
      {"a listing whose count passes the part size by one", "20000", "199", FourFiles(), Message("W D1"), "",
       Join({kListingStart,
             {"", "Continued in Orvapart # 2", "/EX", "SP A < REQFIL", "Orvapart # 2 > D1 *.*", "Continued from Orvapart # 1",
              "", kFourCells, "", kBanner, "", "/EX"}})},
      {"the last file of a lettered series ends in Z", "20000", "5000", SeriesToZ(), Message("GET D1 PROG.ZIA"), "",
       SeriesToZReplies()},
      {"a tagline stays with its request", "20000", "5000",
       {{"ROTATE.TRL", Crlf({" 1  ", "Tagline: first", "Tagline: second"})}, {"FILES/README.TXT", "read me\r\n"}},
       Message("GET D1 README.TXT") + Message("HELLO"), "",
       {"SP A < REQFIL", "Accepted > D1 README.TXT", "read me", "", "Tagline: first", kBanner, "", "/EX",
        // The reply to the next request carries the banner alone.
        "SP A < REQFIL", "Not recognized > HELLO", "REQFIL @ N0BBS has found a message from you we cannot process ", "",
        "  Possibly your request is not formatted properly, please try again",
        "  or send another Request with a Subject INFO ", "", kBanner, "", "/EX"}},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    SetupSpec setup;
    setup.SizeLimit = row.sizeLimit;
    setup.PartSize = row.partSize;
    setup.Databases = {{"D1", "FILES\\", "Files"}};
    scratch.WriteSetup(setup);
    scratch.MakeDirectory("FILES");
    for (const auto& [name, contents] : row.files) scratch.Write(name, contents);
    scratch.Write("REQFIL.IN", row.requests);
    ASSERT_EQ(scratch.Run(), kExitRegular) << row.what;
    EXPECT_EQ(Shape(scratch.Read("REQFIL.OUT"), row.filler), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace orvatrix
