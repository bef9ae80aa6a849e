#include "run/Recovery.h"

#include <cstdio>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "run/Logs.h"

namespace orvatrix {

namespace {

constexpr const char* kJournalMark = "ORVATRIX-JOURNAL-1";
// Every record has this length, so that one write replaces the whole of it.
constexpr size_t kJournalRecordSize = 256;

std::string LengthText(const std::optional<uint64_t>& length) {
  return length ? std::to_string(*length) : "-";
}

std::optional<uint64_t> ParseLength(const char* text) {
  if (std::strcmp(text, "-") == 0) return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

// Whether CutBack changes the file.
bool GrewSince(Door& door, const std::string& name, const std::optional<uint64_t>& recorded) {
  const std::optional<uint64_t> now = ExistingFileLength(door, name);
  return now && (!recorded || *now > *recorded);
}

// The length of an output now: an output the run holds open knows it (it wrote
// all that was added since it asked the host once), any other is asked of the
// host.
std::optional<uint64_t> OutputLengthNow(Door& door, AppendFile& held, const std::string& name) {
  if (held.IsOpen() && held.Name() == name) return held.FlushedLength();
  return ExistingFileLength(door, name);
}

// Cuts a file back to the length it had when the record was written; a file that
// did not exist then goes. A file now shorter than recorded is left alone: it is
// no longer the one the record speaks of.
void CutBack(Door& door, const std::string& name, const std::optional<uint64_t>& recorded) {
  if (!GrewSince(door, name, recorded)) return;
  if (!recorded) DeleteFile(door, name);
  else TruncateFile(door, name, *recorded);
}

// Cuts the outputs back to their lengths in the record: the reply and log entry of
// the message it points to go, to be written again.
void CutBackTo(const RunState& state, const JournalRecord& record) {
  CutBack(state.Context.TheDoor, state.Context.OutputFile, record.OutputLength);
  if (!state.Context.RequestLogFile.empty())
    CutBack(state.Context.TheDoor, state.Context.RequestLogFile, record.LogLength);
  if (!record.HoldFile.empty()) CutBack(state.Context.TheDoor, record.HoldFile, record.HoldLength);
}

}  // namespace

std::string HiddenNameBeside(const std::string& name, const std::string& suffix) {
  std::string_view directory, base;
  SplitDosPath(name, directory, base);
  return std::string(directory) + "." + std::string(base) + suffix;
}

std::string FormatJournalRecord(const JournalRecord& record) {
  std::string text = std::string(kJournalMark) + " " + std::to_string(record.Position) + " " +
                     LengthText(record.OutputLength) + " " + LengthText(record.LogLength) + " " +
                     (record.HoldFile.empty() ? "-" : record.HoldFile) + " " + LengthText(record.HoldLength) + " " +
                     std::to_string(record.Failures);
  if (text.size() >= kJournalRecordSize) throw RunError(kIllegalFunctionCall, "journal record too long");
  text.resize(kJournalRecordSize - 1, ' ');
  text += '\n';
  return text;
}

std::optional<JournalRecord> ParseJournalRecord(const std::string& text) {
  char mark[32], position[32], output[32], log[32], hold[64], holdLength[32];
  int failures = 0;
  // A record of a run before failures were counted has six fields.
  if (std::sscanf(text.c_str(), "%31s %31s %31s %31s %63s %31s %d", mark, position, output, log, hold, holdLength,
                  &failures) < 6 ||
      std::strcmp(mark, kJournalMark) != 0) {
    return std::nullopt;
  }
  JournalRecord record;
  record.Position = std::strtoull(position, nullptr, 10);
  record.OutputLength = ParseLength(output);
  record.LogLength = ParseLength(log);
  if (std::strcmp(hold, "-") != 0) record.HoldFile = hold;
  record.HoldLength = ParseLength(holdLength);
  record.Failures = failures;
  return record;
}

std::string LockFileName(const RunState& state) { return HiddenNameBeside(state.Context.ServerName, ".lock"); }
std::string JournalFileName(const RunState& state) { return HiddenNameBeside(state.Context.ServerName, ".journal"); }
std::string ClaimedFileName(const std::string& requestFile) { return HiddenNameBeside(requestFile, ".work"); }

bool FindRequestFile(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  const std::string full = state.Context.RequestFile;
  const std::string bare = full.size() > 3 ? full.substr(0, full.size() - 3) : full;
  for (const std::string& candidate : {full, bare}) {
    if (IsOrdinaryFile(state.Context.TheDoor, ClaimedFileName(candidate))) {
      state.Context.RequestFile = candidate;
      recovery.ClaimedFile = ClaimedFileName(candidate);
      recovery.Resuming = true;
      return true;
    }
  }
  recovery.ClaimedFile.clear();
  recovery.Resuming = false;
  if (!IsOrdinaryFile(state.Context.TheDoor, full)) state.Context.RequestFile = bare;
  return IsOrdinaryFile(state.Context.TheDoor, state.Context.RequestFile);
}

bool ClaimWaits(const RunState& state) {
  const std::string& full = state.Context.RequestFile;
  const std::string bare = full.size() > 3 ? full.substr(0, full.size() - 3) : full;
  return IsOrdinaryFile(state.Context.TheDoor, ClaimedFileName(full)) ||
         IsOrdinaryFile(state.Context.TheDoor, ClaimedFileName(bare));
}

bool ClaimIsClean(const RunState& state) {
  const std::string journal = JournalFileName(state);
  if (!IsOrdinaryFile(state.Context.TheDoor, journal)) return true;
  const std::optional<JournalRecord> record =
      ParseJournalRecord(ReadFileStart(state.Context.TheDoor, journal, kJournalRecordSize));
  if (!record) return true;
  return !GrewSince(state.Context.TheDoor, state.Context.OutputFile, record->OutputLength) &&
         (state.Context.RequestLogFile.empty() ||
          !GrewSince(state.Context.TheDoor, state.Context.RequestLogFile, record->LogLength)) &&
         (record->HoldFile.empty() || !GrewSince(state.Context.TheDoor, record->HoldFile, record->HoldLength));
}

bool LockServer(RunState& state) {
  return state.Recovery.ServerLock.TryAcquire(state.Context.TheDoor, LockFileName(state));
}

void OpenClaimedRequestFile(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  const std::string journal = JournalFileName(state);
  uint64_t position = 0;
  if (recovery.Resuming) {
    if (IsOrdinaryFile(state.Context.TheDoor, journal)) {
      if (const std::optional<JournalRecord> record =
              ParseJournalRecord(ReadFileStart(state.Context.TheDoor, journal, kJournalRecordSize))) {
        CutBackTo(state, *record);
        // A log the killed run had not yet created goes whole: this run's header
        // lines with it.
        OpenLogs(state);
        position = record->Position;
        recovery.FailuresAt = record->Position;
        recovery.Failures = record->Failures;
      }
    }
  } else {
    // A journal left by a run killed after its retirement speaks of another file.
    if (NameExists(state.Context.TheDoor, journal)) DeleteFile(state.Context.TheDoor, journal);
    recovery.ClaimedFile = ClaimedFileName(state.Context.RequestFile);
    RenameFile(state.Context.TheDoor, state.Context.RequestFile, recovery.ClaimedFile);
  }
  state.RequestReader.Open(state.Context.TheDoor, recovery.ClaimedFile);
  // The claimed file is the request file to whoever reads about a failure.
  state.RequestReader.ShowAs(state.Context.RequestFile);
  if (position > 0) state.RequestReader.Seek(position);
  recovery.Journal.Open(state.Context.TheDoor, journal);
  // From here on the journal always holds a record, so that a failure before the
  // first message can be counted.
  WriteJournal(state, position, false);
}

void WriteJournal(RunState& state, uint64_t position, bool held) {
  JournalRecord record;
  record.Position = position;
  record.OutputLength = OutputLengthNow(state.Context.TheDoor, state.Writer.Destination, state.Context.OutputFile);
  record.LogLength = OutputLengthNow(state.Context.TheDoor, state.RequestLog, state.Context.RequestLogFile);
  if (held) {
    record.HoldFile = HoldFileName(state.Current.PartSize);
    record.HoldLength = OutputLengthNow(state.Context.TheDoor, state.Writer.Destination, record.HoldFile);
  }
  RecoveryState& recovery = state.Recovery;
  record.Failures = position == recovery.FailuresAt ? recovery.Failures : 0;
  recovery.LastRecord = FormatJournalRecord(record);
  recovery.Journal.Write(recovery.LastRecord);
}

int CountFailureAtJournal(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  std::optional<JournalRecord> record = ParseJournalRecord(recovery.LastRecord);
  if (!record) return 1;
  ++record->Failures;
  recovery.LastRecord = FormatJournalRecord(*record);
  recovery.Journal.Write(recovery.LastRecord);
  return record->Failures;
}

void CutBackToJournal(RunState& state) {
  if (const std::optional<JournalRecord> record = ParseJournalRecord(state.Recovery.LastRecord)) {
    CutBackTo(state, *record);
  }
}

const std::string& FileToRetire(const RunState& state) {
  return state.Recovery.ClaimedFile.empty() ? state.Context.RequestFile : state.Recovery.ClaimedFile;
}

void EndClaim(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  recovery.Journal.Close();
  if (recovery.ClaimedFile.empty()) return;
  const std::string journal = JournalFileName(state);
  if (NameExists(state.Context.TheDoor, journal)) DeleteFile(state.Context.TheDoor, journal);
}

void RemoveStaleJournal(RunState& state) {
  const std::string journal = JournalFileName(state);
  try {
    if (!NameExists(state.Context.TheDoor, journal) || !LockServer(state)) return;
    if (!FindRequestFile(state) && NameExists(state.Context.TheDoor, journal))
      DeleteFile(state.Context.TheDoor, journal);
  } catch (const RunError&) {
  }
  state.Recovery.ServerLock.Release();
}

}  // namespace orvatrix
