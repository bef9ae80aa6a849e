// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "services/files/FileRequest.h"

namespace orvatrix::filetests {
namespace {

constexpr const char* kNotAvailable = "Is not available, did you request it properly ?";
constexpr const char* kNotProvided = "Has not been provided by the sysop at this time";
constexpr const char* kInvalidDirectory = "is not in a valid directory send  Subject W for the current databases";
constexpr const char* kWildcards = "Contains wildcards, which may only be used in Database/Directory searches";

struct Answer {
  std::vector<std::string> Reply;
  std::string Result;
};

// One call of the service as the dispatcher makes it, on a fresh output file.
Answer Ask(Scratch& scratch, const std::string& database, const std::string& file, const std::string& kind = "N",
           float sizeLimit = 20000) {
  RunState& state = scratch.State();
  Request& request = state.Current;
  request.Sender = "N0CALL";
  request.ReturnAddress = "N0CALL@HOMEBBS.#REGION.ST.USA.NA";
  request.ReplyHeader = kHeader;
  request.Subject = "GET " + database + " " + file;
  request.SizeLimit = sizeLimit;
  request.PartSize = 5000;
  const std::string result =
      AnswerFileRequest(state.Context, state.Current, state.Writer, {database, file, kind}).Result;
  return {SplitCrlf(scratch.Read("REQFIL.OUT")), result};
}

// A rejection has no greeting and no trailer lines: the subject, three lines,
// the empty line and the signature.
void ExpectRejection(const Answer& answer, const std::string& subject, const std::string& sizeText,
                     const std::string& reason, const std::string& outcome, const std::string& what) {
  const std::string requested = subject.substr(std::string("Rejected > ").size());
  EXPECT_EQ(answer.Reply, Lines({{kHeader, subject, "Sorry, we were unable to process your request because",
                                  "The file you requested, " + requested + sizeText, reason},
                                 Ending()}))
      << what;
  EXPECT_EQ(answer.Result, outcome) << what;
}

// An accepted row names only its subject line; the rest of the reply belongs to
// the delivery tests.
void ExpectAnswer(const Answer& answer, const std::string& subject, const std::string& reason,
                  const std::string& outcome, const std::string& what) {
  if (!reason.empty()) return ExpectRejection(answer, subject, "", reason, outcome, what);
  ASSERT_GE(answer.Reply.size(), 2u) << what;
  EXPECT_EQ(answer.Reply[1], subject) << what;
  EXPECT_EQ(answer.Result, outcome) << what;
}

struct CheckCase {
  const char* what;
  std::string database, file, kind;
  std::map<std::string, std::string> files;
  std::string subject;
  std::string reason;  // "" when the request is accepted
  std::string outcome;
};

void RunCheckTable(const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    Scratch scratch;
    WriteStandardSetup(scratch);
    Present(scratch, c.files);
    ExpectAnswer(Ask(scratch, c.database, c.file, c.kind), c.subject, c.reason, c.outcome, c.what);
  }
}

TEST(FileValidation, FindsTheDatabaseByNameWithoutRegardToCase) {
  RunCheckTable({
      {"no database of that name", "XX", "FILE.TXT", "N", {{"FILES/FILE.TXT", "x"}},
       "Rejected > XX FILE.TXT", kInvalidDirectory, "Invalid directory "},
      {"an empty database name", "", "FILE.TXT", "N", {{"FILES/FILE.TXT", "x"}},
       "Rejected >  FILE.TXT", kInvalidDirectory, "Invalid directory "},
      {"a name only a database's start", "D", "FILE.TXT", "N", {{"FILES/FILE.TXT", "x"}},
       "Rejected > D FILE.TXT", kInvalidDirectory, "Invalid directory "},
      {"another case than the setup holds (batch lines are not upper-cased)", "d1", "FILE.TXT", "Y",
       {{"FILES/FILE.TXT", "x"}}, "Accepted > d1 FILE.TXT", "", "OK"},
      {"each database looks in its own directory", "D2", "FILE.TXT", "N", {{"FILES/FILE.TXT", "x"}},
       "Rejected > D2 FILE.TXT", kNotAvailable, "File not found "},
  });
}

TEST(FileValidation, WithoutDatabasesEveryFileRequestIsAnInvalidDirectory) {
  Scratch scratch;
  testing::SetupSpec spec = StandardSetup();
  spec.Databases.clear();
  scratch.WriteSetup(spec);
  scratch.MakeDirectory("SERVER");
  ExpectRejection(Ask(scratch, "D1", "FILE.TXT"), "Rejected > D1 FILE.TXT", "", kInvalidDirectory,
                  "Invalid directory ", "no databases");
  // The checks ended before the trailer was measured.
  EXPECT_FALSE(scratch.Exists("SERVER/REQ0.TRL"));
  EXPECT_FALSE(scratch.Exists("SERVER/REQ1.TRL"));
}

TEST(FileValidation, CreatesTheRequestTrailerOfTheDatabaseNumber) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  Ask(scratch, "MODS", "MISSING.TXT");
  EXPECT_EQ(scratch.List("SERVER"), (std::vector<std::string>{"ORVATRIX.TRL", "REQ3.TRL"}));
  EXPECT_EQ(scratch.Read("SERVER/REQ3.TRL"), "");
  Ask(scratch, "Information", "I", "I");
  EXPECT_TRUE(scratch.Exists("SERVER/REQ0.TRL"));
}

TEST(FileValidation, RefusesWildcardsAfterTheDatabaseCheck) {
  RunCheckTable({
      {"a star", "D1", "*.TXT", "N", {{"FILES/A.TXT", "x"}}, "Rejected > D1 *.TXT", kWildcards, "Contains wildcards"},
      {"a question mark", "D1", "FILE?.TXT", "N", {{"FILES/FILE1.TXT", "x"}}, "Rejected > D1 FILE?.TXT", kWildcards,
       "Contains wildcards"},
      {"wildcards come before the parent-directory test", "D1", "..\\*.TXT", "N", {},
       "Rejected > D1 ..\\*.TXT", kWildcards, "Contains wildcards"},
      {"the database is checked first", "XX", "*.*", "N", {}, "Rejected > XX *.*", kInvalidDirectory,
       "Invalid directory "},
  });
}

TEST(FileValidation, AnswersWhatIsNoOrdinaryFileOfTheDatabaseAsNotFound) {
  RunCheckTable({
      {"a missing file", "D1", "MISSING.TXT", "N", {{"FILES/OTHER.TXT", "x"}}, "Rejected > D1 MISSING.TXT",
       kNotAvailable, "File not found "},
      {"a directory", "D1", "SUB", "N", {{"FILES/SUB", kMakeDirectory}}, "Rejected > D1 SUB", kNotAvailable,
       "File not found "},
      {"a parent component, even one that leads back inside", "D1", "..\\FILES\\FILE.TXT", "N",
       {{"FILES/FILE.TXT", "x"}}, "Rejected > D1 ..\\FILES\\FILE.TXT", kNotAvailable, "File not found "},
      {"another case than on disk", "D1", "readme.txt", "Y", {{"FILES/README.TXT", "x"}}, "Accepted > D1 readme.txt",
       "", "OK"},
      {"information request without ORVATRIX.REP", "Information", "I", "I", {}, "Rejected > Information ",
       kNotProvided, "File not found "},
      {"ORVATRIX.REP that is a directory", "Information", "I", "I", {{"SERVER/ORVATRIX.REP", kMakeDirectory}},
       "Rejected > Information ", kNotProvided, "File not found "},
      {"information request", "Information", "I", "I", {{"SERVER/ORVATRIX.REP", "x"}}, "Accepted > Information", "",
       "OK"},
  });
}

TEST(FileValidation, RefusesFilesOverTheSizeLimitWithTheSizeInThousands) {
  struct Case {
    const char* what;
    float sizeLimit;
    std::string file;
    size_t bytes;
    std::string subject;
    std::string sizeText;
    std::string reason;  // "" when accepted
    std::string outcome;
  };
  const Case cases[] = {
      {"exactly the limit", 500, "FILE.TXT", 500, "Accepted > D1 FILE.TXT", "", "", "OK"},
      {"one byte over", 500, "FILE.TXT", 501, "Rejected > D1 FILE.TXT", " < .501 K >",
       "Is over the size limit of  500 set by N0BBS", "File too large "},
      {"below a thousand bytes", 500, "FILE.TXT", 600, "Rejected > D1 FILE.TXT", " < .6 K >",
       "Is over the size limit of  500 set by N0BBS", "File too large "},
      {"thousands with a fraction", 12000, "FILE.TXT", 12345, "Rejected > D1 FILE.TXT", " < 12.345 K >",
       "Is over the size limit of  12000 set by N0BBS", "File too large "},
      {"the size is checked before the name ending", 500, "PROG.EXE", 600, "Rejected > D1 PROG.EXE", " < .6 K >",
       "Is over the size limit of  500 set by N0BBS", "File too large "},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteStandardSetup(scratch);
    scratch.Write("FILES/" + c.file, std::string(c.bytes, 'x'));
    const Answer answer = Ask(scratch, "D1", c.file, "N", c.sizeLimit);
    if (c.reason.empty()) {
      ExpectAnswer(answer, c.subject, "", c.outcome, c.what);
    } else {
      ExpectRejection(answer, c.subject, c.sizeText, c.reason, c.outcome, c.what);
    }
  }
}

TEST(FileValidation, RefusesNameEndingsOfTheRejectListOrTheBuiltInOnes) {
  struct Case {
    const char* what;
    std::optional<std::string> rejectList;  // SERVER/ORVATRIX.REJ
    std::string database, file, kind;
    std::string subject;
    std::string reason;  // "" when accepted
    std::string outcome;
  };
  const auto rejected = [](const std::string& entry) {
    return "is " + entry + " & has been made unvavailable for REQFIL request.";
  };
  const Case cases[] = {
      {"built-in .EXE", std::nullopt, "D1", "PROG.EXE", "N", "Rejected > D1 PROG.EXE", rejected(".EXE"),
       "Wrong type file "},
      {"built-in, case aside", std::nullopt, "D1", "prog.exe", "Y", "Rejected > D1 prog.exe", rejected(".EXE"),
       "Wrong type file "},
      {"built-in .COM", std::nullopt, "D1", "X.COM", "N", "Rejected > D1 X.COM", rejected(".COM"), "Wrong type file "},
      {"built-in .ZIP", std::nullopt, "D1", "X.ZIP", "N", "Rejected > D1 X.ZIP", rejected(".ZIP"), "Wrong type file "},
      {"built-in .LZH", std::nullopt, "D1", "X.LZH", "N", "Rejected > D1 X.LZH", rejected(".LZH"), "Wrong type file "},
      {"built-in .ARC", std::nullopt, "D1", "X.ARC", "N", "Rejected > D1 X.ARC", rejected(".ARC"), "Wrong type file "},
      {"an ending only inside the name", std::nullopt, "D1", "X.EXE.TXT", "N", "Accepted > D1 X.EXE.TXT", "", "OK"},
      {"a list replaces the built-in endings", "PRIVATE.TXT\r\n", "D1", "PROG.EXE", "N", "Accepted > D1 PROG.EXE", "",
       "OK"},
      {"a whole name on the list", "PRIVATE.TXT\r\n", "D1", "PRIVATE.TXT", "N", "Rejected > D1 PRIVATE.TXT",
       rejected("PRIVATE.TXT"), "Wrong type file "},
      {"a list entry matches the end of a longer name", "PRIVATE.TXT\r\n", "D1", "MYPRIVATE.TXT", "N",
       "Rejected > D1 MYPRIVATE.TXT", rejected("PRIVATE.TXT"), "Wrong type file "},
      {"an empty list lets every name pass", "", "D1", "PROG.EXE", "N", "Accepted > D1 PROG.EXE", "", "OK"},
      {"entries are trimmed and upper-cased, empty lines skipped", "\r\n   \r\n  .doc  \r\n", "D1", "report.Doc", "Y",
       "Rejected > D1 report.Doc", rejected(".DOC"), "Wrong type file "},
      {"the information file is tested too", ".REP\r\n", "Information", "I", "I", "Rejected > Information ",
       rejected(".REP"), "Wrong type file "},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteStandardSetup(scratch);
    if (c.rejectList) scratch.Write("SERVER/ORVATRIX.REJ", *c.rejectList);
    scratch.Write("FILES/" + c.file, "x\r\n");
    scratch.Write("SERVER/ORVATRIX.REP", "x\r\n");
    ExpectAnswer(Ask(scratch, c.database, c.file, c.kind), c.subject, c.reason, c.outcome, c.what);
  }
}

TEST(FileValidation, ARejectionCarriesTheNextTaglineAndTheSignatureTrailer) {
  Scratch scratch;
  WriteStandardSetup(scratch);
  scratch.Write("SERVER/ROTATE.TRL", " 2  \r\nfirst tagline\r\nsecond tagline\r\n");
  scratch.Write("SERVER/ORVATRIX.TRL", "73 de N0BBS\n");
  const auto signatureOf = [](const Answer& answer) {
    return std::vector<std::string>(answer.Reply.end() - std::min<size_t>(6, answer.Reply.size()), answer.Reply.end());
  };
  const Answer first = Ask(scratch, "XX", "A.TXT");
  EXPECT_EQ(signatureOf(first), (std::vector<std::string>{"", "first tagline", "73 de N0BBS", kBanner, "", "/EX"}));
  EXPECT_EQ(scratch.Read("SERVER/ROTATE.TRL"), " 3  \r\nfirst tagline\r\nsecond tagline\r\n");
  // The output file now holds both replies; the second is at its end.
  const Answer second = Ask(scratch, "D1", "*.TXT");
  EXPECT_EQ(signatureOf(second), (std::vector<std::string>{"", "second tagline", "73 de N0BBS", kBanner, "", "/EX"}));
}

}  // namespace
}  // namespace orvatrix::filetests
