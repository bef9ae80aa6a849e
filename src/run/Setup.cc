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

// The position where a field begins: two characters after the "~" found from
// `from` on; a missing "~" counts as found just before the start of the record.
size_t FieldStart(std::string_view record, size_t from) {
  const size_t tilde = record.find('~', from);
  return tilde == std::string_view::npos ? 1 : tilde + 2;
}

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

RecordRefusal ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry) {
  const size_t nameStart = FieldStart(record, 0);
  const size_t nameEnd = record.find(' ', nameStart);
  if (nameStart > record.size() || nameEnd == std::string_view::npos) return RecordRefusal::NoBlankEndsName;
  const size_t pathStart = FieldStart(record, nameEnd);
  const size_t pathEnd = record.find(' ', pathStart);
  if (pathStart > record.size() || pathEnd == std::string_view::npos) return RecordRefusal::NoBlankEndsPath;
  const size_t descriptionStart = pathEnd + 3;
  if (descriptionStart > record.size()) return RecordRefusal::EndsBeforeDescription;
  entry.Name = std::string(TrimLeadingBlanks(record.substr(nameStart, nameEnd - nameStart)));
  entry.Path = std::string(TrimLeadingBlanks(record.substr(pathStart, pathEnd - pathStart)));
  entry.Description = std::string(TrimLeadingBlanks(record.substr(descriptionStart)));
  return RecordRefusal::None;
}

SetupLoad LoadSetup(RunState& state) {
  try {
    LineReader file(state.Context.TheDoor, kSetupFile);
    std::string lines[kSetupLines];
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
      if (const RecordRefusal refusal = ParseDatabaseRecord(record, databases[k]); refusal != RecordRefusal::None) {
        return Refused(line, std::string("record does not follow the layout \"") + kRecordLayout +
                                 "\": " + std::string(RecordRefusalText(refusal)));
      }
    }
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
