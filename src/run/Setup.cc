// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Setup.h"

#include <algorithm>
#include <string>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "run/ErrorTable.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// The position where a field begins: two characters after the "~" before it; a
// missing "~" counts as found just before the start of the record.
size_t FieldStart(size_t tilde) { return tilde == std::string_view::npos ? 1 : tilde + 2; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A server directory is a prefix put in front of file names. One that names an
// existing directory but lacks the separator would put the server's files
// beside that directory ("serverORVA.LOG"); it gets the separator it already
// uses elsewhere, or "\".
std::string MendedServerDir(Door& door, const std::string& written) {
  if (written.empty() || IsSeparator(written.back()) || !IsDirectory(door, written)) return written;
  const size_t last = written.find_last_of("\\/");
  return written + (last == std::string::npos ? '\\' : written[last]);
}

SetupLoad Refused(size_t line, std::string why) { return SetupLoad{false, line, std::move(why)}; }

}  // namespace

std::string_view RecordRefusalText(RecordRefusal refusal) {
  switch (refusal) {
    case RecordRefusal::None:
      return "";
    case RecordRefusal::NoBlankEndsName:
      return "no blank ends the name";
    case RecordRefusal::NoBlankEndsPath:
      return "no blank ends the path";
    case RecordRefusal::EndsBeforeDescription:
      return "it ends before the description begins";
  }
  return "";
}

RecordRefusal ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry, RecordFields* where) {
  RecordFields found;
  RecordFields& at = where != nullptr ? *where : found;
  at = RecordFields{};
  at.FirstTilde = record.find('~');
  at.NameStart = FieldStart(at.FirstTilde);
  if (at.NameStart > record.size()) return RecordRefusal::NoBlankEndsName;
  at.NameEnd = record.find(' ', at.NameStart);
  if (at.NameEnd == std::string_view::npos) return RecordRefusal::NoBlankEndsName;
  at.SecondTilde = record.find('~', at.NameEnd);
  at.PathStart = FieldStart(at.SecondTilde);
  if (at.PathStart > record.size()) return RecordRefusal::NoBlankEndsPath;
  at.PathEnd = record.find(' ', at.PathStart);
  if (at.PathEnd == std::string_view::npos) return RecordRefusal::NoBlankEndsPath;
  if (at.PathEnd + 3 > record.size()) return RecordRefusal::EndsBeforeDescription;
  at.DescriptionStart = at.PathEnd + 3;
  entry.Name = std::string(TrimLeadingBlanks(record.substr(at.NameStart, at.NameEnd - at.NameStart)));
  entry.Path = std::string(TrimLeadingBlanks(record.substr(at.PathStart, at.PathEnd - at.PathStart)));
  entry.Description = std::string(TrimLeadingBlanks(record.substr(at.DescriptionStart)));
  return RecordRefusal::None;
}

SetupLoad LoadSetup(RunState& state, SetupReading* reading) {
  SetupReading unkept;
  SetupReading& read = reading != nullptr ? *reading : unkept;
  try {
    LineReader file(state.Context.TheDoor, kSetupFile);
    std::array<std::string, kSetupLines>& lines = read.Lines;
    for (size_t i = 0; i < kSetupLines; ++i) {
      if (file.AtEnd()) {
        return Refused(i + 1, std::string("missing line (") + kSetupLineRoles[i] + "); the setup has " +
                                  std::to_string(kSetupLines) + " lines before its database records");
      }
      file.ReadLine(lines[i]);
    }
    SetupValues setup;
    setup.ReplyFrom = lines[0];
    setup.BbsCall = lines[1];
    setup.ServerDir = lines[10];
    setup.DatabaseCount = ToSingle(NumberValue(lines[12]));

    DatabaseList databases;
    int toRead = 0;
    while (toRead < kMaxDatabases && toRead + 1 <= setup.DatabaseCount) ++toRead;
    std::string record;
    for (int k = 1; k <= toRead; ++k) {
      const size_t line = kSetupLines + static_cast<size_t>(k);
      if (file.AtEnd()) {
        return Refused(line, "the file ends before database record " + std::to_string(k) + " of " +
                                 std::to_string(toRead));
      }
      file.ReadLine(record);
      RecordFields fields;
      if (const RecordRefusal refusal = ParseDatabaseRecord(record, databases[k], &fields);
          refusal != RecordRefusal::None) {
        return Refused(line, std::string("record does not follow the layout \"") + kRecordLayout +
                                 "\": " + std::string(RecordRefusalText(refusal)));
      }
      if (reading != nullptr) {
        reading->Records.push_back(record);
        reading->Fields.push_back(fields);
      }
    }
    read.RecordsEnd = file.Position();
    file.Close();

    setup.SizeLimit = std::max(ToSingle(NumberValue(lines[8])), kSizeLimitFloor);
    setup.PartSize = std::max(ToSingle(NumberValue(lines[9])), kPartSizeFloor);
    setup.ServerDir = MendedServerDir(state.Context.TheDoor, setup.ServerDir);
    state.Context.Setup = std::move(setup);
    state.Context.Databases = std::move(databases);
    state.Context.DatabaseEnd = toRead + 1;
    return SetupLoad{true, 0, ""};
  } catch (const RunError& failure) {
    if (failure.Number() == kFileNotFound) return Refused(0, "not found in the working directory");
    return Refused(0, CannotBeReadText(failure.Number()));
  }
}

}  // namespace orvatrix
