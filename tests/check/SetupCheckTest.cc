// SPDX-License-Identifier: GPL-3.0-or-later
// The setup check: broken setups and the exact lines it reports, its verdict
// against what a whole run of the same directory does, and that it writes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "check/PartConfigCheck.h"
#include "check/SetupCheck.h"
#include "check/TaglineCheck.h"
#include "intake/SizeLimits.h"
#include "reply/Signature.h"
#include "run/ErrorHandling.h"
#include "run/Recovery.h"
#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using testing::Crlf;
using testing::Scratch;

const std::string kRequest = Crlf({"SP REQFIL < N0CALL ", "D1 README.TXT", "", "/EX"});

// Every file below the scratch directory, hidden ones included, with its bytes.
std::map<std::string, std::string> Snapshot(const Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.Root())) {
    const std::string name = fs::relative(entry.path(), scratch.Root()).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// The check, asserting that it leaves every file as it was.
CheckReport CheckLeavingFilesAlone(Scratch& scratch, const std::string& commandLine = "") {
  const auto before = Snapshot(scratch);
  CheckReport report = CheckSetup(scratch.TheDoor(), commandLine);
  EXPECT_EQ(Snapshot(scratch), before) << "the check wrote, renamed or deleted a file";
  return report;
}

// The warnings and problems about files whose name starts with `file`, printed.
std::vector<std::string> Complaints(const CheckReport& report, const std::string& file) {
  std::vector<std::string> lines;
  for (const Finding& finding : report.Findings) {
    if (finding.Kind != FindingKind::Note && finding.Where.rfind(file, 0) == 0) lines.push_back(FindingLine(finding));
  }
  return lines;
}

std::vector<std::string> AllLines(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const Finding& finding : report.Findings) lines.push_back(FindingLine(finding));
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The setup lines 1 to 13 and one record, for the cases to change.
std::vector<std::string> UsualSetup() {
  return {"REQFIL", "N0BBS", "",     "",      "", "",  "",
          "",       "20000", "5000", "SRV\\", "", "1", "1~ D1 ~ FILES\\ ~ General files"};
}

std::vector<std::string> WithRecords(std::vector<std::string> lines, const std::string& count, int records) {
  lines.resize(13);
  lines[12] = count;
  for (int k = 1; k <= records; ++k) {
    lines.push_back(std::to_string(k) + "~ D" + std::to_string(k) + " ~ FILES\\ ~ files " + std::to_string(k));
  }
  return lines;
}

TEST(SetupCheck, ReportsBrokenSetupFilesAndAgreesWithARun) {
  using Edit = std::function<std::vector<std::string>(std::vector<std::string>)>;
  auto line = [](size_t number, std::string text) -> Edit {
    return [number, text](std::vector<std::string> lines) {
      lines[number - 1] = text;
      return lines;
    };
  };
  auto firstLines = [](size_t count) -> Edit {
    return [count](std::vector<std::string> lines) {
      lines.resize(count);
      return lines;
    };
  };
  const std::string stops = "; a run stops at once (exit status 2)";
  const std::string layout = "record does not follow the layout \"n~ NAME ~ PATH ~ Description\"";
  struct Case {
    const char* what;
    Edit edit;  // null: no setup file at all
    std::vector<std::string> expected;
    int runStatus;
    // A run that serves but does other than the setup says fails the check too.
    int checkStatus = runStatus == kExitRegular ? kCheckWouldServe : kCheckWouldNotServe;
  };
  const std::vector<Case> cases = {
      {"the usual setup", line(1, "REQFIL"), {}, kExitRegular},
      {"no setup file", nullptr, {"ORVACONF.CFG: not found in the working directory" + stops}, kExitSetupUnreadable},
      {"an empty file",
       firstLines(0),
       {"ORVACONF.CFG:1: missing line (the call replies come from); the setup has 13 lines before its database "
        "records" +
        stops},
       kExitSetupUnreadable},
      {"a file that ends after line 10",
       firstLines(10),
       {"ORVACONF.CFG:11: missing line (the server directory); the setup has 13 lines before its database records" +
        stops},
       kExitSetupUnreadable},
      {"a file that ends after line 12",
       firstLines(12),
       {"ORVACONF.CFG:13: missing line (the number of databases); the setup has 13 lines before its database "
        "records" +
        stops},
       kExitSetupUnreadable},
      {"two records announced, one there",
       line(13, "2"),
       {"ORVACONF.CFG:15: the file ends before database record 2 of 2" + stops},
       kExitSetupUnreadable},
      {"no blank after the path",
       line(14, "1~ D1 ~ FILES\\"),
       {"ORVACONF.CFG:14: " + layout + ": no blank ends the path" + stops},
       kExitSetupUnreadable},
      {"no blank after the name",
       line(14, "1~ D1"),
       {"ORVACONF.CFG:14: " + layout + ": no blank ends the name" + stops},
       kExitSetupUnreadable},
      {"a record that stops before its description",
       line(14, "1~ D1 ~ FILES\\ ~"),
       {"ORVACONF.CFG:14: " + layout + ": it ends before the description begins" + stops},
       kExitSetupUnreadable},
      {"an empty description after the third ~", line(14, "1~ D1 ~ FILES\\ ~ "), {}, kExitRegular},
      {"two blanks before the name",
       line(14, "1~  D1 ~ FILES\\ ~ x"),
       {"ORVACONF.CFG:14: " + layout +
        "; a run reads name \"\", path \"FILES\\\", description \"x\", not name \"D1\", path \"FILES\\\""},
       kExitRegular,
       kCheckWouldNotServe},
      {"no blank after the first ~: the name loses its first letter",
       line(14, "1~GEN ~ FILES\\ ~ General files"),
       {"ORVACONF.CFG:14: " + layout +
        "; a run reads name \"EN\", path \"FILES\\\", description \"General files\", not name \"GEN\", path "
        "\"FILES\\\""},
       kExitRegular,
       kCheckWouldNotServe},
      {"no blank after the second ~: the path loses its first letter",
       line(14, "1~ D1 ~FILES\\ ~ x"),
       {"ORVACONF.CFG:14: " + layout +
        "; a run reads name \"D1\", path \"ILES\\\", description \"x\", not name \"D1\", path \"FILES\\\"",
        "ORVACONF.CFG:14: database D1: the directory \"ILES\\\" does not exist; its requests find no files"},
       kExitRegular,
       kCheckWouldNotServe},
      {"only the description changes",
       line(14, "1~ D1 ~ FILES\\ ~General files"),
       {"ORVACONF.CFG:14: " + layout + "; a run reads name \"D1\", path \"FILES\\\", description \"eneral files\""},
       kExitRegular},
      {"no ~ at all",
       line(14, "1 D1 FILES\\ x y"),
       {"ORVACONF.CFG:14: " + layout +
        ": no \"~\" before its path; a run reads name \"\", path \"\", description \"FILES\\ x y\""},
       kExitRegular,
       kCheckWouldNotServe},
      {"no third ~: the description loses its start",
       line(14, "1~ D1 ~ FILES\\ General"),
       {"ORVACONF.CFG:14: " + layout + "; a run reads name \"D1\", path \"FILES\\\", description \"neral\""},
       kExitRegular},
      {"blanks doubled around the ~, the fields unchanged",
       line(14, "1~ D1  ~ FILES\\ ~ x"),
       {"ORVACONF.CFG:14: " + layout + "; a run reads name \"D1\", path \"FILES\\\", description \"x\""},
       kExitRegular},
      {"50 records: a run reads them all",
       [](auto lines) { return WithRecords(lines, "50", 50); },
       {},
       kExitRegular},
      {"51 records",
       [](auto lines) { return WithRecords(lines, "51", 51); },
       {"ORVACONF.CFG:13: 51 database records announced; a run reads the first 50 and ignores the rest"},
       kExitRegular},
      {"60 announced, 50 there: the missing ones are never read",
       [](auto lines) { return WithRecords(lines, "60", 50); },
       {"ORVACONF.CFG:13: 60 database records announced; a run reads the first 50 and ignores the rest"},
       kExitRegular},
      {"a record after the announced ones",
       [](auto lines) { return WithRecords(lines, "1", 2); },
       {"ORVACONF.CFG:15: line 13 announces 1 database record; this line is ignored"},
       kExitRegular},
      {"several lines after the announced ones, empty ones passed over",
       [](auto lines) {
         lines = WithRecords(lines, "1", 1);
         lines.insert(lines.end(), {"", "2~ D2 ~ FILES\\ ~ x", "3~ D3 ~ FILES\\ ~ y", ""});
         return lines;
       },
       {"ORVACONF.CFG:16: line 13 announces 1 database record; this line and 1 more after it are ignored"},
       kExitRegular},
      {"values below their floors",
       [](auto lines) {
         lines[8] = "300";
         lines[9] = "99";
         return lines;
       },
       {"ORVACONF.CFG:9: the size limit \"300\" is below 500; a run uses 500 bytes",
        "ORVACONF.CFG:10: the part size \"99\" is below 100; a run uses 100 bytes"},
       kExitRegular},
      {"numbers a person reads otherwise than a run",
       [](auto lines) {
         lines[8] = "30,000";
         lines[9] = "1.500";
         return lines;
       },
       {"ORVACONF.CFG:9: the size limit \"30,000\" is read as 30, not 30000; a run uses 500 bytes",
        "ORVACONF.CFG:10: the part size \"1.500\" is read as 1.5, not 1500; a run uses 100 bytes"},
       kExitRegular,
       kCheckWouldNotServe},
      {"numbers with a unit",
       [](auto lines) {
         lines[8] = "20k";
         lines[9] = "2 KB";
         return lines;
       },
       {"ORVACONF.CFG:9: the size limit \"20k\" is read as 20; the \"k\" after it is no part of the number; a run "
        "uses 500 bytes",
        "ORVACONF.CFG:10: the part size \"2 KB\" is read as 2; the \"K\" after it is no part of the number; a run "
        "uses 100 bytes"},
       kExitRegular,
       kCheckWouldNotServe},
      {"numbers a person reads as a run does",
       [](auto lines) {
         lines[8] = "20 000 bytes";
         lines[9] = "5e3";
         return lines;
       },
       {},
       kExitRegular},
      {"a decimal point that groups nothing",
       [](auto lines) {
         lines[8] = "20000.0";
         lines[9] = "5000.";
         return lines;
       },
       {},
       kExitRegular},
      {"a count with a decimal comma",
       [](auto lines) { return WithRecords(lines, "1,5", 1); },
       {"ORVACONF.CFG:13: the number of databases \"1,5\" is read as 1, not 1.5; a run reads 1 record"},
       kExitRegular,
       kCheckWouldNotServe},
      {"values at their floors",
       [](auto lines) {
         lines[8] = "500";
         lines[9] = "100";
         return lines;
       },
       {},
       kExitRegular},
      {"values without a number",
       [](auto lines) {
         lines[8] = "";
         lines[9] = "many";
         return lines;
       },
       {"ORVACONF.CFG:9: the size limit \"\" holds no number; a run uses 500 bytes",
        "ORVACONF.CFG:10: the part size \"many\" holds no number; a run uses 100 bytes"},
       kExitRegular},
      {"a missing server directory",
       line(11, "NOSUCH\\"),
       {"ORVACONF.CFG:11: the server directory \"NOSUCH\\\" does not exist; a run cannot open its logs and "
        "keeps the requests for a later run (exit status 3)"},
       kExitKeptForLater},
      {"an existing server directory without its separator",
       line(11, "SRV"),
       {"ORVACONF.CFG:11: the server directory \"SRV\" does not end with \"\\\" or \"/\"; a run uses \"SRV\\\""},
       kExitRegular},
      {"a host path to an existing server directory without its separator",
       line(11, "SRV/INNER"),
       {"ORVACONF.CFG:11: the server directory \"SRV/INNER\" does not end with \"\\\" or \"/\"; a run uses "
        "\"SRV/INNER/\""},
       kExitRegular},
      {"a server directory that is no directory and has no separator",
       line(11, "SERVER"),
       {"ORVACONF.CFG:11: the server directory \"SERVER\" is no directory and does not end with \"\\\" or \"/\"; a run "
        "puts its files beside it, as \"SERVERORVA.LOG\" and \"SERVERINPUT.TXT\""},
       kExitRegular,
       kCheckWouldNotServe},
      {"the working directory as server directory", line(11, ""), {}, kExitRegular},
      {"a host path as server directory", line(11, "SRV/"), {}, kExitRegular},
      {"empty calls",
       [](auto lines) {
         lines[0] = "";
         lines[1] = "";
         return lines;
       },
       {"ORVACONF.CFG:1: the call replies come from is empty",
        "ORVACONF.CFG:2: the BBS's call is empty; the logs are addressed to no one"},
       kExitRegular},
      {"a count without a number",
       [](auto lines) { return WithRecords(lines, "some", 0); },
       {"ORVACONF.CFG:13: the number of databases \"some\" holds no number; a run reads no database records"},
       kExitRegular},
      {"a count that is not whole",
       [](auto lines) { return WithRecords(lines, "1.5", 1); },
       {"ORVACONF.CFG:13: the number of databases \"1.5\" is not a whole number; a run reads 1 record"},
       kExitRegular},
      {"a doubled name, a missing directory and a path without separator",
       [](auto lines) {
         lines = WithRecords(lines, "4", 0);
         lines.insert(lines.end(),
                      {"1~ D1 ~ FILES\\ ~ a", "2~ d1 ~ FILES\\ ~ b", "3~ HAM ~ NOPE\\ ~ c", "4~ X ~ FILES ~ d"});
         return lines;
       },
       {"ORVACONF.CFG:15: database name d1 is also on line 14; requests get that one",
        "ORVACONF.CFG:16: database HAM: the directory \"NOPE\\\" does not exist; its requests find no files",
        "ORVACONF.CFG:17: database X: the path \"FILES\" does not end with \"\\\" or \"/\"; file names are put "
        "directly after it (FIND and INDEX read \"FILESINDEX\")"},
       kExitRegular},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.MakeDirectory("SRV/INNER");
    scratch.Write("FILES/README.TXT", "the file\r\n");
    scratch.Write("FILES/INDEX", "README.TXT the file\r\n");
    scratch.Write("REQFIL.IN", kRequest);
    if (c.edit) scratch.Write("ORVACONF.CFG", Crlf(c.edit(UsualSetup())));
    const CheckReport report = CheckLeavingFilesAlone(scratch);
    EXPECT_EQ(Complaints(report, "ORVACONF.CFG"), c.expected) << c.what;
    const int status = scratch.Run();
    EXPECT_EQ(status, c.runStatus) << c.what;
    EXPECT_EQ(CheckExitStatus(report), c.checkStatus) << c.what;
    EXPECT_EQ(RunWouldServe(report), status == kExitRegular) << c.what;
    EXPECT_EQ(CheckPasses(report), c.checkStatus == kCheckWouldServe) << c.what;
  }
}

TEST(SetupCheck, FindsPartConfigLinesThatCanNeverMatch) {
  struct Case {
    const char* what;
    std::vector<std::string> file;
    std::vector<std::string> expected;  // everything about single lines, notes included
  };
  const std::vector<Case> cases = {
      {"lines that all can match", {"; splitter", "LOCAL 5000", ".NA 2500", "USA. 100"}, {}},
      {"a longer ending after a shorter one",
       {".NA 3000", ".ST.USA.NA 1000"},
       {"ORVAPART.CFG:2: never used: line 1 (key .NA) comes first and matches every address that key .ST.USA.NA "
        "matches"}},
      {"an empty line",
       {"", ".NA 3000"},
       {"ORVAPART.CFG:2: never used: line 1 (no key) comes first and matches every requester"}},
      {"a line without a blank",
       {"*3", "LOCAL 100"},
       {"ORVAPART.CFG:2: never used: line 1 (no key) comes first and matches every requester"}},
      {"a line that begins with a blank",
       {" .NA 100", "LOCAL 1", ".EU 2"},
       {"ORVAPART.CFG:2: never used: line 1 (no key) comes first and matches every requester",
        "ORVAPART.CFG:3: never used: line 1 (no key) comes first and matches every requester"}},
      {"two lines with no key: the second is never used",
       {"", "*2", "LOCAL 1"},
       {"ORVAPART.CFG:2: never used: line 1 (no key) comes first and matches every requester",
        "ORVAPART.CFG:3: never used: line 1 (no key) comes first and matches every requester"}},
      {"an indented comment matches nothing", {"  ;.NA 100", ".NA 1"}, {}},
      {"the same key in another case",
       {"local 100", "LOCAL 200"},
       {"ORVAPART.CFG:2: never used: line 1 (key LOCAL) comes first and matches every address that key LOCAL "
        "matches"}},
      {"a key ending with . covers keys that hold it",
       {"USA. 100", ".USA.NA 200", "#REGION.USA. 300"},
       {"ORVAPART.CFG:2: never used: line 1 (key USA.) comes first and matches every address that key .USA.NA "
        "matches",
        "ORVAPART.CFG:3: never used: line 1 (key USA.) comes first and matches every address that key #REGION.USA. "
        "matches"}},
      {"an ending does not cover a key ending with .", {".NA 100", "USA. 200"}, {}},
      {"LOCAL is not covered by an ending of it", {"CAL 1", "LOCAL 2"}, {}},
      {"LOCAL covers keys that end with it",
       {"LOCAL 1", "XLOCAL 2"},
       {"ORVAPART.CFG:2: never used: line 1 (key LOCAL) comes first and matches every address that key XLOCAL "
        "matches"}},
      {"held requesters",
       {"HOMEBBS. 2000 HOLD", ".NA 0 hold"},
       {"ORVAPART.CFG:1: replies to requesters that key HOMEBBS. matches are held in 2000.OUT",
        "ORVAPART.CFG:2: replies to requesters that key .NA matches are held in 5000.OUT"}},
      {"a held line that is never used",
       {"", "X. HOLD"},
       {"ORVAPART.CFG:2: never used: line 1 (no key) comes first and matches every requester"}},
      {"holding everyone",
       {"HOLD"},
       {"ORVAPART.CFG:1: replies to requesters that reach this line are held in 5000.OUT"}},
      {"a part size with grouped digits",
       {".NA 2,000"},
       {"ORVAPART.CFG:1: the part size \"2,000\" is read as 2, not 2000; a run uses part size 2"}},
      {"a factor with a decimal comma",
       {".NA 3000 *1,5"},
       {"ORVAPART.CFG:1: the size-limit factor \"1,5\" is read as 1, not 1.5; a run uses size limit 20000"}},
      {"a part size with a unit, held",
       {"LOCAL 2k HOLD"},
       {"ORVAPART.CFG:1: replies to requesters that key LOCAL matches are held in 2.OUT",
        "ORVAPART.CFG:1: the part size \"2k HOLD\" is read as 2; the \"k\" after it is no part of the number; a run "
        "uses part size 2"}},
      {"a factor with three decimals", {".NA 3000 *1.250"}, {}},
      {"a factor with grouped digits",
       {".NA 3000 *1,000"},
       {"ORVAPART.CFG:1: the size-limit factor \"1,000\" is read as 1, not 1000; a run uses size limit 20000"}},
      {"numbers a person reads as a run does", {".NA 2000 *1.5 HOLD", "LOCAL 3 000"}, {
        "ORVAPART.CFG:1: replies to requesters that key .NA matches are held in 2000.OUT"}},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    scratch.Write("ORVAPART.CFG", Crlf(c.file));
    const CheckReport report = CheckLeavingFilesAlone(scratch);
    std::vector<std::string> lines;
    std::vector<size_t> neverUsed;
    for (const Finding& finding : report.Findings) {
      if (finding.Where.rfind("ORVAPART.CFG:", 0) != 0) continue;
      lines.push_back(FindingLine(finding));
      if (finding.Text.rfind("never used", 0) == 0) neverUsed.push_back(std::stoul(finding.Where.substr(13)));
    }
    EXPECT_EQ(lines, c.expected) << c.what;

    // No address reaches a line the check calls never used.
    std::vector<std::string> addresses = {"N0CALL",          "N0CALL@HOMEBBS.#REGION.ST.USA.NA",
                                          "N0CALL@X.USA.NA", "N0CALL@USA.EU",
                                          "XLOCAL",          "N0CAL",
                                          "LOCAL",           "N0CALL@LOCAL"};
    for (const std::string& line : c.file) {
      const std::string key = ReadPartConfigLine(line).Key;
      addresses.insert(addresses.end(), {key, "N0CALL@" + key, "N0CALL@" + key + "BBS", "N0CALL@X" + key + "Y.NA"});
    }
    for (const std::string& address : addresses) {
      for (size_t i = 0; i < c.file.size(); ++i) {
        SizeLimits limits;
        if (!MatchSizeLimitLine(c.file[i], address, 20000, limits)) continue;
        EXPECT_EQ(std::count(neverUsed.begin(), neverUsed.end(), i + 1), 0)
            << c.what << ": " << address << " reaches line " << i + 1;
        break;
      }
    }
  }
}

TEST(SetupCheck, FollowsTheTaglineRotationAsRepliesTakeIt) {
  struct Case {
    const char* counter;
    std::vector<std::string> taglines;  // lines 2, 3, ...; "" for an empty line
  };
  auto numbered = [](size_t count) {
    std::vector<std::string> lines;
    for (size_t k = 0; k < count; ++k) lines.push_back("T" + std::to_string(k + 2));
    return lines;
  };
  const std::vector<Case> cases = {
      {" 1  ", numbered(3)},     {" 3  ", numbered(3)},   {"1", numbered(2)},
      {" 9", numbered(12)},      {" 5", numbered(12)},    {" 2", numbered(9)},
      {" 2", numbered(8)},       {"x", numbered(1)},      {" 2  ", {"", "T3"}},
      {"   ", {"T2", "", "T4"}}, {" 0  ", numbered(2)},   {" 99 ", numbered(3)},
      {"-5  ", numbered(2)},     {" 2.5  ", numbered(4)}, {" 4  ", {"T2", "", "", "T5"}},
  };
  for (const Case& c : cases) {
    std::vector<bool> notEmpty;
    for (const std::string& line : c.taglines) notEmpty.push_back(!line.empty());
    const TaglineRotation rotation = FollowTaglineRotation(c.counter, notEmpty);

    Scratch scratch;
    scratch.WriteSetup({});
    std::vector<std::string> file = {c.counter};
    file.insert(file.end(), c.taglines.begin(), c.taglines.end());
    scratch.Write(kRotateFile, Crlf(file));
    RunState& state = scratch.State();
    std::vector<size_t> reached;
    for (size_t take = 0; take < c.taglines.size() + 4; ++take) {
      const std::optional<std::string> tagline = TakeTagline(state.Context);
      ASSERT_TRUE(tagline.has_value()) << c.counter;
      const size_t line = tagline->empty() ? 0 : std::stoul(tagline->substr(1));
      if (take == 0) {
        EXPECT_EQ(rotation.NextLine, line) << "counter \"" << c.counter << "\"";
      }
      if (std::find(reached.begin(), reached.end(), line) == reached.end()) reached.push_back(line);
    }
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(rotation.ReachedLines, reached) << "counter \"" << c.counter << "\", " << c.taglines.size() << " lines";
  }
}

TEST(SetupCheck, ReportsCounterLinesTooShortForTheRotation) {
  struct Case {
    const char* counter;
    size_t taglines;
    const char* expected;
  };
  const Case cases[] = {
      {" 1  ", 3, "ROTATE.TRL: 3 taglines; the next reply gets the tagline of line 2"},
      {"1", 2,
       "ROTATE.TRL:1: the counter line \"1\" (1 character) is too short to ever advance (no room for the counter 2): "
       "every reply gets the tagline of line 2; line 3 is never used; pad the counter line with blanks"},
      {"x", 1,
       "ROTATE.TRL:1: the counter line \"x\" (1 character) is too short to ever advance (no room for the counter 2): "
       "every reply gets the tagline of line 2; pad the counter line with blanks"},
      {" 5", 12,
       "ROTATE.TRL:1: the counter line \" 5\" (2 characters) has no room for the counter 10: the rotation stops at "
       "the tagline of line 9; lines 2 to 4 and 10 to 13 are never used; pad the counter line with blanks"},
      {" 9", 12,
       "ROTATE.TRL:1: the counter line \" 9\" (2 characters) is too short to ever advance (no room for the counter "
       "10): every reply gets the tagline of line 9; lines 2 to 8 and 10 to 13 are never used; pad the counter line "
       "with blanks"},
      {" 2", 9,
       "ROTATE.TRL:1: the counter line \" 2\" (2 characters) has no room for the counter 10: the rotation stops at "
       "the tagline of line 9; line 10 is never used; pad the counter line with blanks"},
      {" 2", 8, "ROTATE.TRL: 8 taglines; the next reply gets the tagline of line 2"},
      {" 1  ", 0, "ROTATE.TRL: no tagline after the counter line; replies carry none"},
  };
  for (const Case& c : cases) {
    CheckReport report;
    CheckTaglineRotation(c.counter, std::vector<bool>(c.taglines, true), "ROTATE.TRL", report);
    ASSERT_EQ(report.Findings.size(), 1u) << c.counter;
    EXPECT_EQ(FindingLine(report.Findings[0]), c.expected);
    EXPECT_TRUE(RunWouldServe(report)) << "a stalled rotation still serves";
  }
  CheckReport report;
  CheckTaglineRotation(" 2  ", {false, true}, "ROTATE.TRL", report);
  EXPECT_EQ(FindingLine(report.Findings.at(0)), "ROTATE.TRL: 1 tagline; the next reply gets an empty tagline");
}

// The sample BBS as it is shipped, checked in a copy.
TEST(SetupCheck, ReportsTheSampleSetupLineByLine) {
  Scratch scratch;
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", scratch.Root(), fs::copy_options::recursive);
  scratch.SetEnvironment("ORVATRIX_CALLBOOK", "CALLBOOK.TXT");
  const CheckReport report = CheckLeavingFilesAlone(scratch);
  EXPECT_EQ(FormatCheckReport(report),
            "orvatrix: server REQFIL reads REQFIL.IN and appends its replies to REQFIL.OUT, in the working directory\n"
            "REQFIL.IN: waiting to be served (" +
                std::to_string(fs::file_size(fs::path(scratch.Root()) / "REQFIL.IN")) +
                " bytes, 10 messages)\n"
                "ORVACONF.CFG: 2 databases; size limit 20000, part size 2000; the server directory is SERVER\\\n"
                "ORVAPART.CFG: 4 entries; the first that matches a requester wins, and one that matches none gets "
                "size limit 20000 and part size 2000\n"
                "SERVER\\REQFIL.DAT: absent: file-server mode\n"
                "SERVER\\ROTATE.TRL: 3 taglines; the next reply gets the tagline of line 2\n"
                "CALLBOOK.TXT: callbook of 2 calls; replies greet them by name (up to 11 characters)\n"
                "orvatrix: a run would serve REQFIL.IN\n");
  EXPECT_EQ(CheckExitStatus(report), kCheckWouldServe);
}

TEST(SetupCheck, ReportsWhatARunWouldFindBesideTheSetup) {
  static const std::string kThreeMessages =
      kRequest + Crlf({"SP REQFIL < K1ABC $12_N0BBS", "BATCH", "", "D1 README.TXT", "D1 INDEX", "/EX",
                       "SB ALL @ WW < N0CALL $13", "NEWS", "", "/EX"});
  static const std::string kHeadersWithoutBlank = Crlf({"SP REQFIL < N0CALL", "INFO", "", "/EX"}) + kRequest +
                                                  Crlf({"sp reqfil < k1abc", "W", "/EX", "a line after the messages"});
  struct Case {
    const char* what;
    std::function<void(Scratch&)> arrange;
    const char* commandLine;
    std::vector<std::string> expected;  // lines the report holds, among others
    bool serves;
  };
  const std::vector<Case> cases = {
      {"no request file",
       [](Scratch&) {},
       "",
       {"REQFIL.IN: absent; a run now ends at once and touches nothing",
        "orvatrix: a run would serve; no request file is waiting"},
       true},
      {"the bare request file name",
       [](Scratch& s) { s.Write("REQFIL", kRequest); },
       "",
       {"REQFIL: waiting to be served (" + std::to_string(kRequest.size()) +
            " bytes, 1 message); there is no REQFIL.IN, so this file is served and retired as REQFILOLD",
        "orvatrix: a run would serve REQFIL"},
       true},
      {"another server",
       [](Scratch& s) { s.Write("OTHER.IN", ""); },
       "/XOTHER",
       {"orvatrix: server OTHER reads OTHER.IN and appends its replies to OTHER.OUT, in the working directory",
        "OTHER.IN: waiting to be served (0 bytes, 0 messages)", "SRV\\OTHER.DAT: absent: file-server mode"},
       true},
      {"messages counted as a run reads them, a batch body included",
       [](Scratch& s) { s.Write("REQFIL.IN", kThreeMessages); },
       "",
       {"REQFIL.IN: waiting to be served (" + std::to_string(kThreeMessages.size()) + " bytes, 3 messages)"},
       true},
      {"header lines without the blank after the call",
       [](Scratch& s) { s.Write("REQFIL.IN", kHeadersWithoutBlank); },
       "",
       {"REQFIL.IN: waiting to be served (" + std::to_string(kHeadersWithoutBlank.size()) + " bytes, 1 message)",
        "REQFIL.IN:1: the header line \"SP REQFIL < N0CALL\" ends right after the call, so a run passes its "
        "message over unanswered (and 1 more such line); the BBS must write a blank after the call"},
       true},
      {"a message that ends after its subject",
       [](Scratch& s) {
         s.Write("REQFIL.IN", kRequest + Crlf({"SP REQFIL < N0CALL ", "INFO"}));
       },
       "",
       {"REQFIL.IN: a run fails at message 2 (error 62 Input past end of file: the file ends right after its "
        "header or subject line), records it in ERROR.LOG and retires the rest of the file unserved"},
       true},
      {"a claim left by a killed run",
       [](Scratch& s) { s.Write(ClaimedFileName("REQFIL.IN"), kRequest); },
       "",
       {".REQFIL.IN.work: left by an earlier run (killed, or waiting for the BBS to finish a message); the next run "
        "finishes serving it first"},
       true},
      {"a subject database",
       [](Scratch& s) { s.Write("SRV/REQFIL.DAT", ""); },
       "",
       {"SRV\\REQFIL.DAT: present: database mode; every request is answered from this subject database or with the "
        "information text"},
       true},
      {"replies waiting for the BBS",
       [](Scratch& s) { s.Write("REQFIL.OUT", "0123456789"); },
       "",
       {"REQFIL.OUT: 10 bytes of replies the BBS has not imported yet"},
       true},
      {"records of failed runs",
       [](Scratch& s) {
         RunState& state = s.State();
         s.Write("ERROR.LOG", ErrorRecord(state, RunError(53, ENOENT, "SRV\\INPUT.TXT", "SRV/INPUT.TXT")) +
                                  ErrorRecord(state, RunError(76, ENOENT, "SRV\\INPUT.TXT", "SRV/INPUT.TXT")));
       },
       "",
       {"ERROR.LOG: 2 records of failures that ended runs; the last is error 76 (Path not found)"},
       true},
      {"too little memory",
       [](Scratch& s) { s.Test.FixedFreeMemory = 9999; },
       "",
       {"memory: only 9999 bytes free; a run aborts below 10000 (exit status 3)"},
       false},
      {"no information text",
       [](Scratch& s) { fs::remove(fs::path(s.Root()) / "SRV/ORVATRIX.REP"); },
       "",
       {"SRV\\ORVATRIX.REP: absent; information requests (I, INFO, H, HELP) are rejected with \"Has not been "
        "provided by the sysop at this time\""},
       true},
      {"no tagline file",
       [](Scratch& s) { fs::remove(fs::path(s.Root()) / "SRV/ROTATE.TRL"); },
       "",
       {"SRV\\ROTATE.TRL: absent; replies carry no tagline"},
       true},
      {"a callbook file that cannot be read",
       [](Scratch& s) { s.SetEnvironment("ORVATRIX_CALLBOOK", "NOPE.TXT"); },
       "",
       {"ORVATRIX_CALLBOOK: callbook file NOPE.TXT cannot be read (No such file or directory); replies carry no "
        "names"},
       true},
      {"a callbook entry without a name",
       [](Scratch& s) {
         s.Write("CB.TXT", Crlf({"# calls", "N0CALL  MARY ANN", "  k1abc  ", "", "W1AW Hiram"}));
         s.SetEnvironment("ORVATRIX_CALLBOOK", "CB.TXT");
       },
       "",
       {"CB.TXT:3: call K1ABC has no name; replies to it carry none",
        "CB.TXT: callbook of 3 calls; replies greet them by name (up to 11 characters)"},
       true},
      {"no callbook", [](Scratch&) {}, "", {"ORVATRIX_CALLBOOK: not set; replies carry no names"}, true},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    testing::SetupSpec spec;
    spec.ServerDir = "SRV\\";
    scratch.WriteSetup(spec);
    scratch.Write("SRV/ORVATRIX.REP", "information\r\n");
    scratch.Write("SRV/ROTATE.TRL", Crlf({" 1   ", "tagline"}));
    c.arrange(scratch);
    const CheckReport report = CheckLeavingFilesAlone(scratch, c.commandLine);
    std::vector<std::string> lines = AllLines(report);
    lines.push_back(VerdictLine(report));
    for (const std::string& line : c.expected) {
      EXPECT_TRUE(Contains(lines, line)) << c.what << ": no line\n" << line << "\nin\n" << FormatCheckReport(report);
    }
    EXPECT_EQ(RunWouldServe(report), c.serves) << c.what;
  }
}

TEST(SetupCheck, TheVerdictNamesEveryPlaceToFix) {
  CheckReport report;
  AddFinding(report, FindingKind::Problem, "ORVACONF.CFG:11", "a");
  AddFinding(report, FindingKind::Warning, "ORVAPART.CFG:2", "b");
  AddFinding(report, FindingKind::Problem, "memory", "c");
  AddFinding(report, FindingKind::Problem, "ORVACONF.CFG:11", "d");
  EXPECT_EQ(VerdictLine(report), "orvatrix: a run would not serve; fix ORVACONF.CFG:11, memory");
  report.Findings = {{FindingKind::Warning, "X", "a"}, {FindingKind::Note, "Y", "b"}, {FindingKind::Warning, "Z", "c"}};
  report.WaitingRequestFile = "REQFIL.IN";
  EXPECT_EQ(VerdictLine(report), "orvatrix: a run would serve REQFIL.IN (2 warnings above)");
  EXPECT_EQ(CheckExitStatus(report), kCheckWouldServe);
  // A run that serves, but reads a setting otherwise than written, fails the check.
  AddFinding(report, FindingKind::Misreading, "ORVACONF.CFG:9", "d");
  AddFinding(report, FindingKind::Misreading, "ORVACONF.CFG:14", "e");
  EXPECT_EQ(VerdictLine(report),
            "orvatrix: a run would serve REQFIL.IN, but not as the setup is written; fix ORVACONF.CFG:9, "
            "ORVACONF.CFG:14 (2 warnings above)");
  EXPECT_TRUE(RunWouldServe(report));
  EXPECT_EQ(CheckExitStatus(report), kCheckWouldNotServe);
  report.WaitingRequestFile.clear();
  EXPECT_EQ(VerdictLine(report),
            "orvatrix: a run would serve, but not as the setup is written; fix ORVACONF.CFG:9, ORVACONF.CFG:14 (2 "
            "warnings above)");
  report.Findings.resize(1);
  EXPECT_EQ(VerdictLine(report), "orvatrix: a run would serve; no request file is waiting (1 warning above)");
  AddFinding(report, FindingKind::Problem, "memory", "f");
  EXPECT_EQ(VerdictLine(report), "orvatrix: a run would not serve; fix memory");
}

}  // namespace
}  // namespace orvatrix
