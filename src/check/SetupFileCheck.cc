#include "check/SetupFileCheck.h"

#include <algorithm>
#include <string>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "run/ErrorTable.h"
#include "run/Setup.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr size_t kSetupLines = 13;
constexpr const char* kSetupLineRoles[kSetupLines] = {"the call replies come from",
                                                      "the BBS's call",
                                                      "unused",
                                                      "unused",
                                                      "unused",
                                                      "unused",
                                                      "unused",
                                                      "unused",
                                                      "the size limit",
                                                      "the part size",
                                                      "the server directory",
                                                      "unused",
                                                      "the number of databases"};
constexpr const char* kLayout = "record does not follow the layout \"n~ NAME ~ PATH ~ Description\"";
constexpr const char* kStopsAtOnce = "; a run stops at once (exit status 2)";

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Where(size_t line = 0) { return FindingPlace(kSetupFile, line); }

bool HasDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// The position where a field begins, as the loader finds it: two characters
// after the "~" found from `from` on, or 1 when there is none.
size_t FieldStart(std::string_view record, size_t from) {
  const size_t tilde = record.find('~', from);
  return tilde == std::string_view::npos ? 1 : tilde + 2;
}

// Lines 9 and 10: a number with a floor.
void CheckFlooredNumber(CheckReport& report, size_t line, std::string_view text, const char* role, double floor) {
  const std::string value = BareNumberText(floor);
  if (!HasDigit(text)) {
    AddFinding(report, FindingKind::Warning, Where(line),
               std::string(role) + " " + Quoted(text) + " holds no number; a run uses " + value + " bytes");
  } else if (ToSingle(NumberValue(text)) < floor) {
    AddFinding(report, FindingKind::Warning, Where(line),
               std::string(role) + " " + Quoted(text) + " is below " + value + "; a run uses " + value + " bytes");
  }
}

void CheckSetupValues(CheckReport& report, const std::string (&lines)[kSetupLines]) {
  if (lines[0].empty()) {
    AddFinding(report, FindingKind::Warning, Where(1), "the call replies come from is empty");
  }
  if (lines[1].empty()) {
    AddFinding(report, FindingKind::Warning, Where(2), "the BBS's call is empty; the logs are addressed to no one");
  }
  CheckFlooredNumber(report, 9, lines[8], "the size limit", 500);
  CheckFlooredNumber(report, 10, lines[9], "the part size", 100);
  const std::string& serverDir = lines[10];
  if (!serverDir.empty() && !EndsWithSeparator(serverDir)) {
    AddFinding(report, FindingKind::Warning, Where(11),
               "the server directory " + Quoted(serverDir) +
                   " does not end with \"\\\" or \"/\"; file names are put directly after it (" + serverDir +
                   "ORVA.LOG)");
  }
  const std::string& countText = lines[12];
  const float count = ToSingle(NumberValue(countText));
  if (!TrimBlanks(countText).empty() && !HasDigit(countText)) {
    AddFinding(report, FindingKind::Warning, Where(13),
               "the number of databases " + Quoted(countText) + " holds no number; a run reads no database records");
  } else if (count > kMaxDatabases) {
    AddFinding(report, FindingKind::Warning, Where(13),
               BareNumberText(count) + " database records announced; a run reads the first " +
                   std::to_string(kMaxDatabases) + " and ignores the rest");
  } else if (count < 0 || static_cast<float>(static_cast<int>(count)) != count) {
    const int read = count < 1 ? 0 : static_cast<int>(count);
    AddFinding(report, FindingKind::Warning, Where(13),
               "the number of databases " + Quoted(countText) + " is not a whole number; a run reads " +
                   std::to_string(read) + (read == 1 ? " record" : " records"));
  }
}

// The records and what follows them; false when the loader would refuse them.
bool CheckRecords(CheckReport& report, LineReader& file, float count) {
  int toRead = 0;
  while (toRead < kMaxDatabases && toRead + 1 <= count) ++toRead;
  std::string record;
  for (int k = 1; k <= toRead; ++k) {
    const size_t line = kSetupLines + static_cast<size_t>(k);
    if (file.AtEnd()) {
      AddFinding(
          report, FindingKind::Problem, Where(line),
          "the file ends before database record " + std::to_string(k) + " of " + std::to_string(toRead) + kStopsAtOnce);
      return false;
    }
    file.ReadLine(record);
    if (const std::string refusal = RecordRefusal(record); !refusal.empty()) {
      AddFinding(report, FindingKind::Problem, Where(line), std::string(kLayout) + ": " + refusal + kStopsAtOnce);
      return false;
    }
    if (!FollowsRecordLayout(record)) {
      DatabaseEntry entry;
      ParseDatabaseRecord(record, entry);
      AddFinding(report, FindingKind::Warning, Where(line),
                 std::string(kLayout) + "; a run reads name " + Quoted(entry.Name) + ", path " + Quoted(entry.Path) +
                     ", description " + Quoted(entry.Description));
    }
  }
  if (count > kMaxDatabases) return true;
  // Lines after the announced records are never read; one of them may be a
  // record the sysop added without raising line 13.
  size_t line = kSetupLines + static_cast<size_t>(toRead);
  size_t firstIgnored = 0;
  size_t ignored = 0;
  std::string start;
  while (!file.AtEnd()) {
    ++line;
    file.ReadLineStart(start, 1);
    if (start.empty()) continue;
    if (firstIgnored == 0) firstIgnored = line;
    ++ignored;
  }
  if (ignored > 0) {
    AddFinding(report, FindingKind::Warning, Where(firstIgnored),
               "line 13 announces " + std::to_string(toRead) +
                   (toRead == 1 ? " database record" : " database records") + "; this line" +
                   (ignored > 1 ? " and " + std::to_string(ignored - 1) + " more after it are" : " is") + " ignored");
  }
  return true;
}

// The lines a loader refusal leaves unexplained: the file cannot be opened or
// read.
std::string ReadFailure(const RunError& failure) {
  if (failure.Number() == kFileNotFound) return "not found in the working directory";
  return "cannot be read (error " + std::to_string(failure.Number()) + " " +
         std::string(ErrorMessage(failure.Number())) + ")";
}

}  // namespace

bool FollowsRecordLayout(std::string_view record) {
  const size_t tilde = record.find('~');
  if (tilde == std::string_view::npos || record.substr(tilde + 1, 1) != " ") return false;
  const size_t nameStart = tilde + 2;
  const size_t nameEnd = record.find(' ', nameStart);
  if (nameEnd == std::string_view::npos || nameEnd == nameStart || record.substr(nameEnd, 3) != " ~ ") return false;
  const size_t pathStart = nameEnd + 3;
  const size_t pathEnd = record.find(' ', pathStart);
  if (pathEnd == std::string_view::npos || pathEnd == pathStart) return false;
  return record.substr(pathEnd, 3) == " ~ ";
}

std::string RecordRefusal(std::string_view record) {
  const size_t nameStart = FieldStart(record, 0);
  const size_t nameEnd = record.find(' ', nameStart);
  if (nameStart > record.size() || nameEnd == std::string_view::npos) return "no blank ends the name";
  const size_t pathStart = FieldStart(record, nameEnd);
  const size_t pathEnd = record.find(' ', pathStart);
  if (pathStart > record.size() || pathEnd == std::string_view::npos) return "no blank ends the path";
  if (pathEnd + 3 > record.size()) return "it ends before the description begins";
  return "";
}

bool CheckSetupFile(RunState& state, CheckReport& report) {
  const bool loaded = LoadSetup(state);
  const size_t findingsBefore = report.Findings.size();
  bool explained = false;
  try {
    LineReader file(kSetupFile);
    std::string lines[kSetupLines];
    for (size_t i = 0; i < kSetupLines && !explained; ++i) {
      if (file.AtEnd()) {
        AddFinding(report, FindingKind::Problem, Where(i + 1),
                   std::string("missing line (") + kSetupLineRoles[i] +
                       "); the setup has 13 lines before its database records" + kStopsAtOnce);
        explained = true;
      } else {
        file.ReadLine(lines[i]);
      }
    }
    if (!explained) {
      CheckSetupValues(report, lines);
      explained = !CheckRecords(report, file, ToSingle(NumberValue(lines[12])));
    }
  } catch (const RunError& failure) {
    report.Findings.resize(findingsBefore);
    AddFinding(report, FindingKind::Problem, Where(), ReadFailure(failure) + kStopsAtOnce);
    return loaded;
  }
  if (!loaded && !explained) {
    AddFinding(report, FindingKind::Problem, Where(), std::string("the setup loader refuses it") + kStopsAtOnce);
  }
  if (loaded) {
    // The summary leads the file's findings.
    const SetupValues& setup = state.Setup;
    const int databases = state.DatabaseEnd - 1;
    CheckReport summary;
    AddFinding(summary, FindingKind::Note, Where(),
               std::to_string(databases) + (databases == 1 ? " database" : " databases") + "; size limit " +
                   BareNumberText(setup.SizeLimit) + ", part size " + BareNumberText(setup.PartSize) +
                   "; the server directory is " +
                   (setup.ServerDir.empty() ? std::string("the working directory") : setup.ServerDir));
    report.Findings.insert(report.Findings.begin() + static_cast<std::ptrdiff_t>(findingsBefore),
                           summary.Findings.front());
  }
  return loaded;
}

bool CheckLoadedSetup(const RunState& state, CheckReport& report) {
  const std::string& serverDir = state.Setup.ServerDir;
  std::string_view directory, name;
  const std::string sample = serverDir + "ORVA.LOG";
  SplitDosPath(sample, directory, name);
  const bool serverDirectoryExists = directory.empty() || IsDirectory(directory);
  if (!serverDirectoryExists) {
    AddFinding(report, FindingKind::Problem, Where(11),
               "the server directory " + Quoted(directory) +
                   " does not exist; a run cannot open its logs and keeps the requests for a later run "
                   "(exit status 3)");
  }
  for (int k = 1; k < state.DatabaseEnd; ++k) {
    const DatabaseEntry& entry = state.Databases[k];
    const size_t line = kSetupLines + static_cast<size_t>(k);
    const std::string upperName = ToUpperAscii(entry.Name);
    for (int earlier = 1; earlier < k; ++earlier) {
      if (ToUpperAscii(state.Databases[earlier].Name) == upperName) {
        AddFinding(report, FindingKind::Warning, Where(line),
                   "database name " + entry.Name + " is also on line " +
                       std::to_string(kSetupLines + static_cast<size_t>(earlier)) + "; requests get that one");
        break;
      }
    }
    const std::string label =
        "database " + (entry.Name.empty() ? std::string("with the empty name") : entry.Name) + ": ";
    if (!entry.Path.empty() && !EndsWithSeparator(entry.Path)) {
      AddFinding(report, FindingKind::Warning, Where(line),
                 label + "the path " + Quoted(entry.Path) +
                     " does not end with \"\\\" or \"/\"; file names are put directly after it");
    } else if (!entry.Path.empty() && !IsDirectory(entry.Path)) {
      AddFinding(report, FindingKind::Warning, Where(line),
                 label + "the directory " + Quoted(entry.Path) + " does not exist; its requests find no files");
    } else if (!IsOrdinaryFile(entry.Path + "INDEX")) {
      AddFinding(report, FindingKind::Note, Where(line), label + "no INDEX file; FIND and INDEX searches pass it over");
    }
  }
  return serverDirectoryExists;
}

}  // namespace orvatrix
