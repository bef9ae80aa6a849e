#include "run/Setup.h"

#include <algorithm>
#include <string>

#include "platform/LineReader.h"
#include "platform/RunError.h"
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

}  // namespace

bool ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry) {
  const size_t nameStart = FieldStart(record, 0);
  const size_t nameEnd = record.find(' ', nameStart);
  if (nameStart > record.size() || nameEnd == std::string_view::npos) return false;
  const size_t pathStart = FieldStart(record, nameEnd);
  const size_t pathEnd = record.find(' ', pathStart);
  if (pathStart > record.size() || pathEnd == std::string_view::npos) return false;
  const size_t descriptionStart = pathEnd + 3;
  if (descriptionStart > record.size()) return false;
  entry.Name = std::string(TrimLeadingBlanks(record.substr(nameStart, nameEnd - nameStart)));
  entry.Path = std::string(TrimLeadingBlanks(record.substr(pathStart, pathEnd - pathStart)));
  entry.Description = std::string(TrimLeadingBlanks(record.substr(descriptionStart)));
  return true;
}

bool LoadSetup(RunState& state) {
  try {
    LineReader file(kSetupFile);
    std::string lines[13];
    for (std::string& line : lines) file.ReadLine(line);
    SetupValues setup;
    setup.ReplyFrom = lines[0];
    setup.BbsCall = lines[1];
    setup.ServerDir = lines[10];
    setup.DatabaseCount = ToSingle(NumberValue(lines[12]));

    DatabaseList databases;
    int k = 1;
    std::string record;
    for (; k <= kMaxDatabases && k <= setup.DatabaseCount; ++k) {
      file.ReadLine(record);
      if (!ParseDatabaseRecord(record, databases[k])) return false;
    }
    file.Close();

    setup.SizeLimit = std::max(ToSingle(NumberValue(lines[8])), 500.0f);
    setup.PartSize = std::max(ToSingle(NumberValue(lines[9])), 100.0f);
    state.Setup = std::move(setup);
    state.Databases = std::move(databases);
    state.DatabaseEnd = k;
    return true;
  } catch (const RunError&) {
    return false;
  }
}

}  // namespace orvatrix
