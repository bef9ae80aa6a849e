// SPDX-License-Identifier: GPL-3.0-or-later
// The directory listing: patterns and the upload subdirectory, the collection
// with its size rules, the INDEX in place of long listings, and the rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/directory/DirectoryService.h"
#include "services/directory/DirectoryTestSupport.h"
#include "services/directory/ListingCollection.h"
#include "text/AsciiText.h"

namespace orvatrix {
namespace {

using namespace testing;

const std::string kWhatTrailer = "what trailer";
const std::string kAvailable = "Files available in the Disk1 Directory at N0BBS" + kStamp;
const std::string kAvailableUpload = "Files available in the Disk1\\UPL\\ Directory at N0BBS" + kStamp;

// A scratch whose one database Disk1 lives in D1/.
struct ListingScratch {
  ListingScratch() {
    SetupSpec setup;
    setup.Databases = {{"Disk1", "D1\\", "First disk"}};
    scratch.WriteSetup(setup);
    scratch.Write("WHAT.TRL", kWhatTrailer + "\r\n");
    scratch.Write("LIST.TRL", "list trailer\r\n");
  }
  void File(const std::string& path, size_t size) { scratch.Write(path, std::string(size, 'x')); }
  // Answers W DISK1 <criteria> and gives the reply's lines.
  std::vector<std::string> Answer(const std::string& criteria, float sizeLimit = 20000, float partSize = 5000,
                                  const std::string& senderName = "") {
    RunState& state = scratch.State();
    const std::string subject = "W DISK1" + (criteria.empty() ? "" : " " + criteria);
    PrepareRequest(state, subject, sizeLimit, partSize, senderName);
    result = AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {"DISK1", criteria, false}).Result;
    const std::string out = scratch.Read("REQFIL.OUT");
    std::filesystem::remove(scratch.Root() + "/REQFIL.OUT");
    return SplitCrlf(out);
  }
  Scratch scratch;
  std::string result;
};

std::string Cell(const std::string& name, size_t size) { return PadOrCut(ListingEntry(name, size), 20); }

// "F000.TXT", "F001.TXT", ...
std::string NumberedName(int i) {
  std::string digits = std::to_string(i);
  return "F" + std::string(3 - std::min<size_t>(3, digits.size()), '0') + digits + ".TXT";
}

// The number of cells in the rows of a listing reply: the lines after the empty
// line that follows the heading, up to the trailer; a full row holds four.
size_t ListedCells(const std::vector<std::string>& reply) {
  size_t line = 0;
  while (line < reply.size() && reply[line].rfind("Files available", 0) != 0) ++line;
  while (line < reply.size() && !reply[line].empty()) ++line;
  size_t cells = 0;
  for (++line; line < reply.size() && reply[line] != kWhatTrailer; ++line) {
    cells += reply[line].size() == 79 ? 4 : reply[line].size() / 20;
  }
  return cells;
}

TEST(DirectoryListing, EntriesAreNameCutTo13AndSizeDigits) {
  EXPECT_EQ(ListingEntry("README.TXT", 1234), "README.TXT   1234");
  EXPECT_EQ(ListingEntry("AVERYLONGNAME.TEXT", 5), "AVERYLONGNAME5");
  EXPECT_EQ(ListingEntry("BIG.ZIP", 123456789), "BIG.ZIP      123456789")
      << "the entry keeps every digit; the cell cuts it";
}

TEST(DirectoryListing, WritesSortedCellsInRowsOfFour) {
  ListingScratch s;
  for (const char* name : {"E.TXT", "B.TXT", "A.TXT", "D.TXT", "C.TXT"}) s.File(std::string("D1/") + name, 7);
  const std::string row = Cell("A.TXT", 7) + Cell("B.TXT", 7) + Cell("C.TXT", 7) + Cell("D.TXT", 7);
  EXPECT_EQ(s.Answer(""), Reply({"Accepted > W DISK1", kAvailable, "", row.substr(0, 79), Cell("E.TXT", 7),
                                 kWhatTrailer}));
  EXPECT_EQ(s.result, "OK");
  EXPECT_EQ(row.substr(0, 79).size(), 79u);
}

TEST(DirectoryListing, CutsTheSizeOfAnEightDigitFileInItsCell) {
  ListingScratch s;
  s.File("D1/SMALL.TXT", 3);
  s.scratch.Write("D1/HUGE.BIN", "");
  std::filesystem::resize_file(s.scratch.Root() + "/D1/HUGE.BIN", 12345678);
  EXPECT_EQ(s.Answer("", 99999999),
            Reply({"Accepted > W DISK1", kAvailable, "", "HUGE.BIN     1234567" + Cell("SMALL.TXT", 3), kWhatTrailer}));
}

TEST(DirectoryListing, AppliesTheSizeLimitAndTheFirstFileRule) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> files;  // below D1/
    std::string criteria;
    std::string result;
    std::vector<std::string> reply;
  };
  const std::string over3 = "3 files over the N0BBS filesize limit of  1000 were not included";
  const std::string askIndex = "Request an index from REQFIL@N0BBS Subject D DISK1 INDEX";
  const Case cases[] = {
      {"a file of the limit is listed, one byte more is counted",
       {{"A.TXT", 1000}, {"B.TXT", 1001}, {"C.TXT", 5000}, {"D.TXT", 1}, {"E.TXT", 2000}},
       "",
       "OK",
       Reply({"Accepted > W DISK1", kAvailable, over3, "", Cell("A.TXT", 1000) + Cell("D.TXT", 1), kWhatTrailer})},
      {"files left out and an INDEX: the index is offered",
       {{"A.TXT", 1000}, {"B.TXT", 1001}, {"C.TXT", 5000}, {"E.TXT", 2000}, {"INDEX", 10}},
       "",
       "OK",
       Reply({"Accepted > W DISK1", kAvailable, over3, askIndex, "",
              Cell("A.TXT", 1000) + Cell("INDEX", 10), kWhatTrailer})},
      {"an INDEX but nothing left out: no offer",
       {{"A.TXT", 10}, {"INDEX", 10}},
       "",
       "OK",
       Reply({"Accepted > W DISK1", kAvailable, "", Cell("A.TXT", 10) + Cell("INDEX", 10), kWhatTrailer})},
      {"a first file too large under *.* shows by its bare name, uncounted",
       {{"A.ZIP", 4000}, {"B.TXT", 5}, {"C.TXT", 3000}},
       "",
       "OK",
       Reply({"Accepted > W DISK1", kAvailable, "1 files over the N0BBS filesize limit of  1000 were not included", "",
              PadOrCut("A.ZIP", 20) + Cell("B.TXT", 5), kWhatTrailer})},
      {"a first file too large under another pattern ends the collection",
       {{"A.TXT", 4000}, {"B.TXT", 5}},
       "*.TXT",
       "None found ",
       Reply({"Accepted > W DISK1 *.TXT", "No files were found that matched your search criteria of W DISK1 *.TXT",
              "in the Disk1 Directory at N0BBS" + kStamp, kWhatTrailer})},
      {"a pattern narrows the listing, without regard to case",
       {{"a.txt", 5}, {"B.DOC", 5}, {"C.TXT", 6}},
       "*.TXT",
       "OK",
       Reply({"Accepted > W DISK1 *.TXT", kAvailable, "", Cell("C.TXT", 6) + Cell("a.txt", 5), kWhatTrailer})},
      {"nothing matches",
       {{"A.TXT", 5}},
       "*.DOC",
       "None found ",
       Reply({"Accepted > W DISK1 *.DOC", "No files were found that matched your search criteria of W DISK1 *.DOC",
              "in the Disk1 Directory at N0BBS" + kStamp, kWhatTrailer})},
      {"a database directory that does not exist",
       {},
       "",
       "None found ",
       Reply({"Accepted > W DISK1", "No files were found that matched your search criteria of W DISK1",
              "in the Disk1 Directory at N0BBS" + kStamp, kWhatTrailer})},
  };
  for (const Case& c : cases) {
    ListingScratch s;
    for (const auto& [name, size] : c.files) s.File("D1/" + name, size);
    // A subdirectory is never listed.
    if (!c.files.empty()) s.scratch.MakeDirectory("D1/SUBDIR.TXT");
    EXPECT_EQ(s.Answer(c.criteria, 1000), c.reply) << c.what;
    EXPECT_EQ(s.result, c.result) << c.what;
  }
}

TEST(DirectoryListing, ListsTheUploadSubdirectory) {
  struct Case {
    std::string criteria;
    std::vector<std::string> reply;
  };
  const std::string cells = Cell("UP1.TXT", 1) + Cell("UP2.DOC", 2);
  const Case cases[] = {
      {"UPL", Reply({"Accepted > W DISK1 UPL", kAvailableUpload, "", cells, kWhatTrailer})},
      {"UPL\\*.TXT", Reply({"Accepted > W DISK1 UPL\\*.TXT", kAvailableUpload, "", Cell("UP1.TXT", 1),
                            kWhatTrailer})},
      {"ANYTHING\\*.DOC", Reply({"Accepted > W DISK1 ANYTHING\\*.DOC", kAvailableUpload, "", Cell("UP2.DOC", 2),
                                 kWhatTrailer})},
      {"X\\", Reply({"Accepted > W DISK1 X\\", kAvailableUpload, "", cells, kWhatTrailer})},
      {"X\\UP?.*" + std::string(14, '*') + "TAIL",
       Reply({"Accepted > W DISK1 X\\UP?.*" + std::string(14, '*') + "TAIL", kAvailableUpload, "", cells,
              kWhatTrailer})},
  };
  for (const Case& c : cases) {
    ListingScratch s;
    s.File("D1/MAIN.TXT", 3);
    s.File("D1/UPL/UP1.TXT", 1);
    s.File("D1/UPL/UP2.DOC", 2);
    EXPECT_EQ(s.Answer(c.criteria), c.reply) << c.criteria;
  }
}

TEST(DirectoryListing, ContinuationsShowTheDirectoryNameAndThePatternInUse) {
  // Part size 230: the rows start at 120 and each cell counts 20, so the sixth
  // cell reaches 240 and cuts inside the second row; from 0 again, the
  // eighteenth cell (the twelfth counted) reaches 240 and cuts inside the fifth.
  ListingScratch s;
  std::vector<std::string> cells;
  for (int i = 10; i < 28; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    s.File("D1/UPL/" + name, 1);
    cells.push_back(Cell(name, 1));
  }
  auto row = [&](size_t first, size_t count) {
    std::string text;
    for (size_t i = first; i < first + count; ++i) text += cells[i];
    return count == 4 ? text.substr(0, 79) : text;
  };
  EXPECT_EQ(s.Answer("UPL", 20000, 230),
            Reply(Lines({{"Accepted > W DISK1 UPL", kAvailableUpload, "", row(0, 4)},
                         Cut(2, "DISK1 *.*"),
                         {row(4, 4), row(8, 4), row(12, 4)},
                         Cut(3, "DISK1 *.*"),
                         {row(16, 2), kWhatTrailer}})));
}

TEST(DirectoryListing, ACountThatEqualsThePartSizeDoesNotCut) {
  // Part size 200: the fourth cell brings the count to exactly 200, the fifth
  // to 220, which cuts before the second row is written.
  ListingScratch s;
  for (const char* name : {"A", "B", "C", "D", "E"}) s.File(std::string("D1/") + name, 1);
  EXPECT_EQ(s.Answer("", 20000, 200),
            Reply(Lines({{"Accepted > W DISK1", kAvailable, "",
                          (Cell("A", 1) + Cell("B", 1) + Cell("C", 1) + Cell("D", 1)).substr(0, 79)},
                         Cut(2, "DISK1 *.*"),
                         {Cell("E", 1), kWhatTrailer}})));
}

TEST(DirectoryListing, SendsTheIndexInsteadOfALongListing) {
  struct Case {
    const char* what;
    int files;  // F000 ... in D1/, one byte each
    bool index;
    size_t cells;  // cells listed; 0 when the INDEX is sent
    bool tooBigNotice;
    std::string result;
  };
  const Case cases[] = {
      {"198 files are all listed", 198, false, 198, false, "OK"},
      {"197 files and the INDEX make 198 entries, all listed", 197, true, 198, false, "OK"},
      {"199 files without INDEX: the notice and all 199", 199, false, 199, true, "OK"},
      {"198 files and the INDEX make 199 entries: the INDEX is sent", 198, true, 0, false, "Substituted "},
      {"200 files and the INDEX: the INDEX is sent", 200, true, 0, false, "Substituted "},
      {"250 files without INDEX: the notice and the first 200", 250, false, 200, true, "OK"},
  };
  const std::string indexText = "INDEX OF DISK1";
  for (const Case& c : cases) {
    ListingScratch s;
    for (int i = 0; i < c.files; ++i) s.File("D1/" + NumberedName(i), 1);
    if (c.index) s.scratch.Write("D1/INDEX", indexText + "\r\n");
    const std::vector<std::string> reply = s.Answer("");
    EXPECT_EQ(s.result, c.result) << c.what;
    std::string all;
    for (const std::string& line : reply) all += line + "\n";
    if (c.index && c.cells == 0) {
      EXPECT_EQ(reply, Reply({"Accepted > W DISK1",
                              "This directory listing was too long, we have sent an INDEX if available", indexText,
                              kWhatTrailer}))
          << c.what;
      continue;
    }
    EXPECT_EQ(ListedCells(reply), c.cells) << c.what;
    EXPECT_EQ(all.find("This directory was too big to transmit") != std::string::npos, c.tooBigNotice) << c.what;
    if (c.tooBigNotice) {
      ASSERT_GE(reply.size(), 7u);
      EXPECT_EQ(std::vector<std::string>(reply.begin() + 1, reply.begin() + 7),
                (std::vector<std::string>{
                    "Accepted > W DISK1", "",
                    "This directory was too big to transmit so we looked for an index & couldn't",
                    "find one so we are sending what we can, narrow your search and request again", "", kAvailable}))
          << c.what;
    }
    if (c.cells == 200) {
      EXPECT_NE(all.find("F199.TXT"), std::string::npos) << c.what;
      EXPECT_EQ(all.find("F200.TXT"), std::string::npos) << "the collection stops at 200: " << c.what;
    }
  }
}

TEST(DirectoryListing, TheIndexInPlaceOfTheListingIsCutByItsLinesAsWritten) {
  // No greeting: the count starts at 70. Part size 100 and INDEX lines of 20
  // characters: line 1 brings 90; line 2 brings 110 and opens part 2 uncounted.
  // Line 3 begins with "/ex" and is written, and counted, with a guarding
  // blank: 21 characters; lines 4 to 6 bring 81, line 7 brings 101 and opens
  // part 3, and line 8 counts 20 there.
  ListingScratch s;
  for (int i = 0; i < 199; ++i) s.File("D1/" + NumberedName(i), 1);
  std::vector<std::string> index;
  for (int i = 1; i <= 8; ++i) index.push_back("index line number " + std::to_string(i) + " ");
  index[2] = "/ex line is guarded.";
  std::string indexText;
  for (const std::string& line : index) indexText += line + "\r\n";
  s.scratch.Write("D1/INDEX", indexText);
  EXPECT_EQ(s.Answer("", 20000, 100),
            Reply(Lines({{"Accepted > W DISK1", "This directory listing was too long, we have sent an INDEX if available",
                          index[0]},
                         Cut(2, "DISK1 *.*"),
                         {index[1], " " + index[2], index[3], index[4], index[5]},
                         Cut(3, "DISK1 *.*"),
                         {index[6], index[7], kWhatTrailer}})));
  EXPECT_EQ(s.result, "Substituted ");
}

}  // namespace
}  // namespace orvatrix

namespace orvatrix {
namespace {

TEST(DirectoryListing, FilesLeftOutForTheirSizeDoNotShortenALargeListing) {
  // 700 files; F001 to F399 are over the limit, so the 200 entries are F000 and
  // F400 to F598: far more names are passed over than the listing holds.
  ListingScratch s;
  for (int i = 0; i < 700; ++i) s.File("D1/" + NumberedName(i), i >= 1 && i <= 399 ? 600 : 1);
  const std::vector<std::string> reply = s.Answer("", 500, 100000);
  std::string all;
  for (const std::string& line : reply) all += line + "\n";
  EXPECT_NE(all.find("399 files over the N0BBS filesize limit of  500 were not included"), std::string::npos) << all;
  EXPECT_EQ(ListedCells(reply), 200u);
  for (const char* name : {"F000.TXT", "F400.TXT", "F598.TXT"}) EXPECT_NE(all.find(name), std::string::npos) << name;
  for (const char* name : {"F001.TXT", "F399.TXT", "F599.TXT"}) EXPECT_EQ(all.find(name), std::string::npos) << name;
}

TEST(DirectoryListing, AnIndexFileInAnotherCaseIsOfferedAndSent) {
  // The INDEX file is found among the names the listing reads, in whatever
  // case the sysop wrote it; a directory called INDEX is no INDEX file.
  for (const char* indexName : {"Index", "index"}) {
    ListingScratch s;
    for (int i = 0; i < 200; ++i) s.File("D1/" + NumberedName(i), 1);
    s.scratch.Write(std::string("D1/") + indexName, "THE INDEX\r\n");
    EXPECT_EQ(s.Answer(""), Reply({"Accepted > W DISK1",
                                   "This directory listing was too long, we have sent an INDEX if available",
                                   "THE INDEX", kWhatTrailer}))
        << indexName;
  }
  ListingScratch offered;
  offered.File("D1/SMALL.TXT", 1);
  offered.File("D1/LARGE.TXT", 900);
  offered.File("D1/ABC.TXT", 1);
  offered.scratch.Write("D1/index", "THE INDEX\r\n");
  std::string all;
  for (const std::string& line : offered.Answer("", 500, 100000)) all += line + "\n";
  EXPECT_NE(all.find("Request an index from REQFIL@N0BBS Subject D DISK1 INDEX"), std::string::npos) << all;
  ListingScratch directory;
  directory.File("D1/SMALL.TXT", 1);
  directory.File("D1/LARGE.TXT", 900);
  directory.File("D1/ABC.TXT", 1);
  directory.scratch.MakeDirectory("D1/INDEX");
  all.clear();
  for (const std::string& line : directory.Answer("", 500, 100000)) all += line + "\n";
  EXPECT_NE(all.find("files over the"), std::string::npos) << all;
  EXPECT_EQ(all.find("Request an index"), std::string::npos) << all;
}

}  // namespace
}  // namespace orvatrix
