// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SetupFileCheck.h"

#include <algorithm>
#include <regex>
#include <string>

#include "platform/BlockReader.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "run/ErrorTable.h"
#include "run/Logs.h"
#include "run/Setup.h"
#include "services/directory/DirectoryReply.h"
#include "services/files/FileValidation.h"
#include "services/files/SafeFileName.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr const char* kStopsAtOnce = "; a run stops at once (exit status 2)";

std::string Layout() { return std::string("record does not follow the layout \"") + kRecordLayout + "\""; }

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

std::string Bytes(float value) { return BareNumberText(value) + " bytes"; }

// Lines 9 and 10: `used` is what the loader made of the line.
void CheckSetupNumber(CheckReport& report, size_t line, std::string_view text, float used) {
  const std::string role = std::string(kSetupLineRoles[line - 1]) + " " + Quoted(text);
  if (const std::string misreading = NumberMisreading(text, NumberKind::Bytes); !misreading.empty()) {
    AddFinding(report, FindingKind::Misreading, Where(line), role + " " + misreading + "; a run uses " + Bytes(used));
  } else if (!HasDigit(text)) {
    AddFinding(report, FindingKind::Warning, Where(line), role + " holds no number; a run uses " + Bytes(used));
  } else if (ToSingle(NumberValue(text)) != used) {
    AddFinding(report, FindingKind::Warning, Where(line),
               role + " is below " + BareNumberText(used) + "; a run uses " + Bytes(used));
  }
}

// Line 11 as written against the directory a run puts its files in.
void CheckServerDirLine(CheckReport& report, const std::string& written, const std::string& used) {
  if (written.empty() || EndsWithSeparator(written)) return;
  if (used != written) {
    AddFinding(report, FindingKind::Warning, Where(11),
               "the server directory " + Quoted(written) + " does not end with \"\\\" or \"/\"; a run uses " +
                   Quoted(used));
    return;
  }
  AddFinding(report, FindingKind::Misreading, Where(11),
             "the server directory " + Quoted(written) +
                 " is no directory and does not end with \"\\\" or \"/\"; a run puts its files beside it, as " +
                 Quoted(written + kRequestLogName) + " and " + Quoted(written + kInputLogName));
}

void CheckSetupValues(CheckReport& report, const std::array<std::string, kSetupLines>& lines, const RunState& state) {
  const SetupValues& setup = state.Context.Setup;
  if (lines[0].empty()) {
    AddFinding(report, FindingKind::Warning, Where(1), "the call replies come from is empty");
  }
  if (lines[1].empty()) {
    AddFinding(report, FindingKind::Warning, Where(2), "the BBS's call is empty; the logs are addressed to no one");
  }
  CheckSetupNumber(report, 9, lines[8], setup.SizeLimit);
  CheckSetupNumber(report, 10, lines[9], setup.PartSize);
  CheckServerDirLine(report, lines[10], setup.ServerDir);
  const std::string& countText = lines[12];
  const float count = setup.DatabaseCount;
  if (const std::string misreading = NumberMisreading(countText, NumberKind::Plain); !misreading.empty()) {
    AddFinding(report, FindingKind::Misreading, Where(13),
               "the number of databases " + Quoted(countText) + " " + misreading + "; a run reads " +
                   CountText(static_cast<size_t>(state.Context.DatabaseEnd - 1), "record", "records"));
  } else if (!TrimBlanks(countText).empty() && !HasDigit(countText)) {
    AddFinding(report, FindingKind::Warning, Where(13),
               "the number of databases " + Quoted(countText) + " holds no number; a run reads no database records");
  } else if (count > kMaxDatabases) {
    AddFinding(report, FindingKind::Warning, Where(13),
               BareNumberText(count) + " database records announced; a run reads the first " +
                   std::to_string(kMaxDatabases) + " and ignores the rest");
  } else if (count < 0 || static_cast<float>(static_cast<int>(count)) != count) {
    AddFinding(report, FindingKind::Warning, Where(13),
               "the number of databases " + Quoted(countText) + " is not a whole number; a run reads " +
                   CountText(static_cast<size_t>(state.Context.DatabaseEnd - 1), "record", "records"));
  }
}

// The name and the path as a person reads a record: the texts after the two
// "~" the loader found, the name up to the second, the path up to the next "~"
// (without one, its first word), without their blanks. False when the record
// lacks the two "~".
bool FieldsAsWritten(std::string_view record, const RecordFields& at, std::string& name, std::string& path) {
  if (at.FirstTilde == std::string_view::npos || at.SecondTilde == std::string_view::npos) return false;
  name = std::string(TrimBlanks(record.substr(at.FirstTilde + 1, at.SecondTilde - at.FirstTilde - 1)));
  const std::string_view rest = TrimLeadingBlanks(record.substr(at.SecondTilde + 1));
  const size_t third = rest.find('~');
  const std::string_view field = third == std::string_view::npos ? rest.substr(0, rest.find(' ')) : rest.substr(0, third);
  path = std::string(TrimBlanks(field));
  return true;
}

// The records a run loaded, against the layout, and the lines after them.
void CheckRecords(CheckReport& report, const SetupReading& reading, const RunState& state) {
  for (size_t i = 0; i < reading.Records.size(); ++i) {
    const std::string& record = reading.Records[i];
    const RecordFields& at = reading.Fields[i];
    if (FollowsRecordLayout(record, at)) continue;
    const size_t line = kSetupLines + 1 + i;
    const DatabaseEntry& entry = state.Context.Databases[i + 1];
    std::string name, path;
    const std::string reads = "a run reads name " + Quoted(entry.Name) + ", path " + Quoted(entry.Path) +
                              ", description " + Quoted(entry.Description);
    if (!FieldsAsWritten(record, at, name, path)) {
      AddFinding(report, FindingKind::Misreading, Where(line), Layout() + ": no \"~\" before its path; " + reads);
    } else if (name != entry.Name || path != entry.Path) {
      AddFinding(report, FindingKind::Misreading, Where(line),
                 Layout() + "; " + reads + ", not name " + Quoted(name) + ", path " + Quoted(path));
    } else {
      AddFinding(report, FindingKind::Warning, Where(line), Layout() + "; " + reads);
    }
  }
  if (state.Context.Setup.DatabaseCount > kMaxDatabases) return;
  // Lines after the announced records are never read; one of them may be a
  // record the sysop added without raising line 13.
  const size_t loaded = reading.Records.size();
  LineReader file(state.Context.TheDoor, kSetupFile);
  file.Seek(reading.RecordsEnd);
  size_t line = kSetupLines + loaded;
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
               "line 13 announces " + CountText(loaded, "database record", "database records") + "; this line" +
                   (ignored > 1 ? " and " + std::to_string(ignored - 1) + " more after it are" : " is") + " ignored");
  }
}

// The files of a database directory that a request would find but this user
// cannot open: a run tells the requester they are not available.
void CheckUnreadableFiles(const RunState& state, const DatabaseEntry& entry, const std::string& label, size_t line,
                          CheckReport& report) {
  Door& door = state.Context.TheDoor;
  std::vector<std::string> unreadable;
  try {
    for (const std::string& name : ListMatchingFiles(door, entry.Path + "*.*")) {
      if (!IsRequestableName(name)) continue;
      BlockReader probe;
      try {
        probe.OpenOrdinary(door, entry.Path + name);
      } catch (const RunError& failure) {
        if (failure.Number() == kPermissionDenied || failure.Number() == kPathFileAccessError) {
          unreadable.push_back(name);
        }
      }
    }
  } catch (const RunError& failure) {
    AddFinding(report, FindingKind::Warning, Where(line),
               label + "the directory " + Quoted(entry.Path) + " " + CannotBeReadText(failure.Number()));
    return;
  }
  if (unreadable.empty()) return;
  std::string names;
  for (size_t i = 0; i < unreadable.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + unreadable[i];
  if (unreadable.size() > 3) names += " and " + std::to_string(unreadable.size() - 3) + " more";
  AddFinding(report, FindingKind::Warning, Where(line),
             label + CountText(unreadable.size(), "file", "files") + " this user cannot read (" + names +
                 "): a request for one is told it is not available, and the request log says " +
                 std::string(TrimBlanks(kUnreadableOutcome)));
}

// The first group of three digits after a separator in "30,000", "1.500",
// "1'000'000" or "10_000", as a person groups the digits of a number.
const std::regex& GroupedDigits(NumberKind kind) {
  static const std::regex bytes(R"(^[+-]?[0-9]{1,3}([,.'_][0-9]{3})+([^0-9]|$))");
  static const std::regex plain(R"(^[+-]?[0-9]{1,3}([,'_][0-9]{3})+([^0-9]|$))");
  return kind == NumberKind::Bytes ? bytes : plain;
}

}  // namespace

std::string NumberMisreading(std::string_view text, NumberKind kind) {
  // The reading passes over blanks; a person does too.
  std::string number;
  for (char c : text) {
    if (c != ' ') number += c;
  }
  if (number.size() > 64 || !HasDigit(number)) return "";
  const double runs = NumberValue(number);
  std::smatch match;
  const std::string read = "is read as " + BareNumberText(ToSingle(runs));
  if (std::regex_search(number, match, GroupedDigits(kind))) {
    std::string person;
    for (char c : match.str(0)) {
      if (c != ',' && c != '.' && c != '\'' && c != '_') person += c;
    }
    if (NumberValue(person) != runs) return read + ", not " + BareNumberText(ToSingle(NumberValue(person)));
  }
  static const std::regex decimalComma(R"(^[+-]?[0-9]*,[0-9]+)");
  if (std::regex_search(number, match, decimalComma)) {
    std::string person = match.str(0);
    std::replace(person.begin(), person.end(), ',', '.');
    if (NumberValue(person) != runs) return read + ", not " + BareNumberText(ToSingle(NumberValue(person)));
  }
  // A unit is a word of its own after the digits, blanks or not between them.
  static const std::regex unit(R"(^ *[+-]?[0-9. ]*[0-9] *([kKmMgG])([bB]|[^a-zA-Z]|$))");
  const std::string written(text);
  if (std::regex_search(written, match, unit)) {
    return read + "; the \"" + match.str(1) + "\" after it is no part of the number";
  }
  return "";
}

bool FollowsRecordLayout(std::string_view record, const RecordFields& at) {
  auto blankAfter = [&](size_t tilde) { return tilde != std::string_view::npos && record.substr(tilde + 1, 1) == " "; };
  return blankAfter(at.FirstTilde) && at.NameEnd != std::string_view::npos && at.NameEnd > at.NameStart &&
         at.SecondTilde == at.NameEnd + 1 && blankAfter(at.SecondTilde) && at.PathEnd != std::string_view::npos &&
         at.PathEnd > at.PathStart && record.substr(at.PathEnd, 3) == " ~ ";
}

bool CheckSetupFile(RunState& state, CheckReport& report) {
  SetupReading reading;
  const SetupLoad load = LoadSetup(state, &reading);
  if (!load) {
    AddFinding(report, FindingKind::Problem, Where(load.Line), load.Why + kStopsAtOnce);
    return false;
  }
  const SetupValues& setup = state.Context.Setup;
  const int databases = state.Context.DatabaseEnd - 1;
  AddFinding(report, FindingKind::Note, Where(),
             CountText(static_cast<size_t>(databases), "database", "databases") + "; size limit " +
                 BareNumberText(setup.SizeLimit) + ", part size " + BareNumberText(setup.PartSize) +
                 "; the server directory is " +
                 (setup.ServerDir.empty() ? std::string("the working directory") : setup.ServerDir));
  // The lines as written, against what the loader made of them.
  const size_t findingsBefore = report.Findings.size();
  try {
    CheckSetupValues(report, reading.Lines, state);
    CheckRecords(report, reading, state);
  } catch (const RunError& failure) {
    report.Findings.resize(findingsBefore);
    AddFinding(report, FindingKind::Problem, Where(),
               "cannot be read again (error " + std::to_string(failure.Number()) + " " +
                   std::string(ErrorMessage(failure.Number())) + ")");
  }
  return true;
}

bool CheckLoadedSetup(const RunState& state, CheckReport& report) {
  const std::string& serverDir = state.Context.Setup.ServerDir;
  std::string_view directory, name;
  const std::string sample = serverDir + kRequestLogName;
  SplitDosPath(sample, directory, name);
  const bool serverDirectoryExists = directory.empty() || IsDirectory(state.Context.TheDoor, directory);
  if (!serverDirectoryExists) {
    AddFinding(report, FindingKind::Problem, Where(11),
               "the server directory " + Quoted(directory) +
                   " does not exist; a run cannot open its logs and keeps the requests for a later run "
                   "(exit status 3)");
  }
  for (int k = 1; k < state.Context.DatabaseEnd; ++k) {
    const DatabaseEntry& entry = state.Context.Databases[k];
    const size_t line = kSetupLines + static_cast<size_t>(k);
    const std::string upperName = ToUpperAscii(entry.Name);
    for (int earlier = 1; earlier < k; ++earlier) {
      if (ToUpperAscii(state.Context.Databases[earlier].Name) == upperName) {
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
                     " does not end with \"\\\" or \"/\"; file names are put directly after it (FIND and INDEX "
                     "read " +
                     Quoted(entry.Path + kIndexFile) + ")");
    } else if (!entry.Path.empty() && !IsDirectory(state.Context.TheDoor, entry.Path)) {
      AddFinding(report, FindingKind::Warning, Where(line),
                 label + "the directory " + Quoted(entry.Path) + " does not exist; its requests find no files");
    } else {
      if (!IsOrdinaryFile(state.Context.TheDoor, entry.Path + kIndexFile)) {
        AddFinding(report, FindingKind::Note, Where(line),
                   label + "no INDEX file; FIND and INDEX searches pass it over");
      }
      CheckUnreadableFiles(state, entry, label, line, report);
    }
  }
  return serverDirectoryExists;
}

}  // namespace orvatrix
