// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "FileTestSupport.h"

namespace orvatrix::filetests {
namespace {

// Every run below has a part size of 100, no tagline file, an empty
// ORVATRIX.TRL and so the plain Banner as Signature (27 characters): the
// TrailerAllowance is the RequestTrailer's length + 27.

// Lines of `width` characters, numbered from 1.
std::vector<std::string> NumberedLines(int count, size_t width) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back(Filled("line " + std::to_string(k) + " ", width));
  return lines;
}

std::vector<std::string> Slice(const std::vector<std::string>& lines, size_t from, size_t to) {
  return std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
}

// The sender check gives the callbook's name with capitals only at the start of its words.
const std::string kGreeting = "Hello, Alice here is the information you requested";

TEST(FileDelivery, CutsByTheCountedCharactersWithoutGreeting) {
  // Six lines of 30 characters, 192 bytes: EstimatedParts = (192 + 27) / 100 =
  // 2.19, rounded 2. Counted 30, 60, 90, then 120 > 100 before line 4: cut, part
  // 2 begins with line 4. part 2 is the expected last one: 30 + 27 and 60 + 27
  // stay within 100, so lines 5 and 6 follow without another cut.
  Scratch scratch;
  WriteStandardSetup(scratch, "100");
  const std::vector<std::string> file = NumberedLines(6, 30);
  scratch.Write("FILES/README.TXT", Crlf(file));
  RunMessages(scratch, {Message("GET D1 README.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > D1 README.TXT"}, Slice(file, 0, 3), Split(2, "D1 README.TXT"),
                   Slice(file, 3, 6), Ending()}));
  EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"OK"});
}

TEST(FileDelivery, TheGreetingCountsSixtyCharacters) {
  // The same six lines for a requester the callbook names. Counted from 60: 90,
  // then 120 before line 2: cut. part 2 is the expected last: 30 + 27, 60 + 27
  // fit; before line 5 90 + 27 = 117 > 100, so 13.5 more are counted, 103.5 >
  // 100: cut. part 3 is past the estimate: line 6 counts 30 only.
  Scratch scratch;
  WriteStandardSetup(scratch, "100");
  scratch.SetCallbook({{"N0CALL", std::string("ALICE\0", 6)}});
  const std::vector<std::string> file = NumberedLines(6, 30);
  scratch.Write("FILES/README.TXT", Crlf(file));
  RunMessages(scratch, {Message("D1 README.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > D1 README.TXT", kGreeting, ""}, Slice(file, 0, 1),
                   Split(2, "D1 README.TXT"), Slice(file, 1, 4), Split(3, "D1 README.TXT"), Slice(file, 4, 6),
                   Ending()}));
}

TEST(FileDelivery, TheTrailerAllowanceCutsInTheExpectedLastPart) {
  // Three lines of 30 characters, 96 bytes: EstimatedParts = 123 / 100 = 1.23,
  // rounded 1, so the first part is the expected last. 30 + 27 and 60 + 27 fit;
  // before line 3 90 + 27 = 117 > 100, so 13.5 more are counted: 103.5 > 100
  // cuts, although the 90 characters alone would fit.
  Scratch scratch;
  WriteStandardSetup(scratch, "100");
  const std::vector<std::string> file = NumberedLines(3, 30);
  scratch.Write("FILES/SHORT.TXT", Crlf(file));
  RunMessages(scratch, {Message("GET D1 SHORT.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > D1 SHORT.TXT"}, Slice(file, 0, 2), Split(2, "D1 SHORT.TXT"),
                   Slice(file, 2, 3), Ending()}));
}

TEST(FileDelivery, AGuardedLineCountsItsBlank) {
  // Four lines of 50 characters, the second beginning with "/AB": 208 bytes,
  // EstimatedParts = 235 / 100 = 2.35, rounded 2. Line 1 counts 50; line 2 is
  // written with a leading blank and counts 51: 101 > 100 cuts before it (50 would
  // not). part 2, the expected last: line 3 gives 50 + 27, fits; line 4 gives
  // 100 + 27 > 100, so 113.5: cut.
  Scratch scratch;
  WriteStandardSetup(scratch, "100");
  std::vector<std::string> file = NumberedLines(4, 50);
  file[1] = Filled("/ABORT is a BBS command", 50);
  scratch.Write("FILES/CMDS.TXT", Crlf(file));
  RunMessages(scratch, {Message("GET D1 CMDS.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > D1 CMDS.TXT", file[0]}, Split(2, "D1 CMDS.TXT"), {" " + file[1], file[2]},
                   Split(3, "D1 CMDS.TXT"), {file[3]}, Ending()}));
}

TEST(FileDelivery, AnInformationRequestCutInTwo) {
  // ORVATRIX.REP of four lines of 40 characters, 168 bytes, and REQ0.TRL of one
  // 12-character line, 14 bytes: TrailerAllowance 41, EstimatedParts = 209 / 100
  // = 2.09, rounded 2. 40, 80, then 120 before line 3: cut. part 2: 40 + 41 fits.
  // The trailer lines follow the last body line.
  Scratch scratch;
  WriteStandardSetup(scratch, "100");
  const std::vector<std::string> file = NumberedLines(4, 40);
  scratch.Write("SERVER/ORVATRIX.REP", Crlf(file));
  scratch.Write("SERVER/REQ0.TRL", "Info trailer\r\n");
  RunMessages(scratch, {Message("INFO")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > Information"}, Slice(file, 0, 2), Split(2, "Information ORVATRIX.REP"),
                   Slice(file, 2, 4), Ending({"Info trailer"})}));
}

TEST(FileDelivery, TheRequestTrailerOfTheDatabaseAndTheSignature) {
  // The example reply: a known name, three short lines, the database's own
  // trailer, the signature trailer text and a tagline.
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.SetCallbook({{"N0CALL", std::string("ALICE\0", 6)}});
  scratch.Write("MORE/README.TXT", "one\r\n/ex two\r\nthree");
  scratch.Write("SERVER/REQ2.TRL", "More files from N0BBS\r\n/EX\r\n");
  scratch.Write("SERVER/REQ1.TRL", "not this one\r\n");
  scratch.Write("SERVER/ORVATRIX.TRL", "73 de N0BBS\n");
  scratch.Write("SERVER/ROTATE.TRL", " 2  \r\nA tagline\r\n");
  RunMessages(scratch, {Message("GET D2 README.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            (std::vector<std::string>{kHeader, "Accepted > D2 README.TXT", kGreeting, "", "one", " /ex two", "three",
                                      "More files from N0BBS", " /EX", "", "A tagline", "73 de N0BBS", kBanner, "",
                                      "/EX"}));
}

TEST(FileDelivery, TheInformationReplyOfADatabaseServer) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("SERVER/REQFIL.DAT", "");
  scratch.Write("SERVER/ORVATRIX.REP", "About this server\r\n");
  RunMessages(scratch, {Message("HELP")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "No request > Sent Information", "About this server"}, Ending()}));
  EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"OK"});
}

TEST(FileDelivery, AMissingInformationFileOfADatabaseServerIsRejectedAndLoggedOk) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("SERVER/REQFIL.DAT", "");
  RunMessages(scratch, {Message("INFO"), Message("")});
  EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")),
            (std::vector<std::string>{"Rejected > Information ", "Rejected > Information "}));
  EXPECT_EQ(LoggedOutcomes(scratch), (std::vector<std::string>{"OK", "OK"}));
}

TEST(FileDelivery, HeldRequestersGetEveryReplyInTheHoldFile) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("ORVAPART.CFG", ".NA 2000 HOLD\r\n");
  scratch.Write("FILES/PROG.ZIA", "a\r\n");
  scratch.Write("FILES/PROG.ZIB", "b\r\n");
  RunMessages(scratch, {Message("GET D1 PROG.ZIA"), Message("GET D1 MISSING.TXT")});
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
  EXPECT_EQ(ReplySubjects(scratch.Read("2000.OUT")),
            (std::vector<std::string>{"Accepted > D1 PROG.ZIA", "Accepted > D1 PROG.ZIB", "Rejected > D1 MISSING.TXT"}));
}

TEST(FileDelivery, AnEmptyFileGivesAReplyWithoutBody) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("FILES/EMPTY.TXT", "");
  RunMessages(scratch, {Message("GET D1 EMPTY.TXT")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")), Lines({{kHeader, "Accepted > D1 EMPTY.TXT"}, Ending()}));
}

}  // namespace
}  // namespace orvatrix::filetests
