// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Recovery.h"

#include <algorithm>
#include <vector>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "run/Logs.h"

namespace orvatrix {

namespace {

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
// no longer the one the record speaks of (a hand-over took it).
void CutBack(Door& door, const std::string& name, const std::optional<uint64_t>& recorded) {
  if (!GrewSince(door, name, recorded)) return;
  if (!recorded) DeleteFile(door, name);
  else TruncateFile(door, name, *recorded);
}

// Every file a reply of the record's messages may have gone to, with its length
// in the record: the output file, the request log, and the hold files.
template <typename Each>
void ForEachOutput(const RunState& state, const JournalRecord& record, Each each) {
  each(state.Context.OutputFile, record.OutputLength);
  if (!state.Context.RequestLogFile.empty()) each(state.Context.RequestLogFile, record.LogLength);
  if (!record.HoldFile.empty()) each(record.HoldFile, record.HoldLength);
  if (record.Checkpoint) {
    for (const HoldSinceCheckpoint& hold : record.Checkpoint->Holds) each(hold.File, hold.Now);
  }
}

// Cuts the outputs back to their lengths in the record: the reply and log entry of
// the message it points to go, to be written again.
void CutBackTo(const RunState& state, const JournalRecord& record) {
  ForEachOutput(state, record, [&](const std::string& name, const std::optional<uint64_t>& length) {
    CutBack(state.Context.TheDoor, name, length);
  });
}

// Whether the file holds the first `length` bytes as they were written: the
// bytes up to its length at the checkpoint were synced; beyond that it must be
// that long, with a line's end just before (every length a record gives ends a
// message or a log entry) where a power cut leaves a file short, or leaves zero
// bytes the disk never got.
bool HoldsWhole(Door& door, const std::string& name, const std::optional<uint64_t>& length,
                const std::optional<uint64_t>& atCheckpoint) {
  if (!length || *length == 0 || (atCheckpoint && *length <= *atCheckpoint)) return true;
  const std::optional<uint64_t> now = ExistingFileLength(door, name);
  return now && *now >= *length && ReadFileAt(door, name, *length - 1, 1) == "\n";
}

// The record recovery goes by: the newest one when the outputs hold what it
// records, else its checkpoint, whose outputs were synced before it.
JournalRecord TrustedRecord(const RunState& state, const JournalRecord& newest) {
  if (DescribesCheckpoint(newest)) return newest;
  Door& door = state.Context.TheDoor;
  const JournalCheckpoint& checkpoint = *newest.Checkpoint;
  bool whole = HoldsWhole(door, state.Context.OutputFile, newest.OutputLength, checkpoint.OutputLength) &&
               (state.Context.RequestLogFile.empty() ||
                HoldsWhole(door, state.Context.RequestLogFile, newest.LogLength, checkpoint.LogLength));
  // The hold file of the request the record points to is among them.
  for (const HoldSinceCheckpoint& hold : checkpoint.Holds) {
    whole = whole && HoldsWhole(door, hold.File, hold.Now, hold.AtCheckpoint);
  }
  return whole ? newest : AtCheckpoint(newest);
}

// The outputs the record speaks of are synced with this run's own writes: a
// killed run left its writes to the host, not to the disk.
void NoteOutputsOf(const RunState& state, const JournalRecord& record) {
  Door& door = state.Context.TheDoor;
  ForEachOutput(state, record, [&](const std::string& name, const std::optional<uint64_t>&) {
    door.Unsynced().NoteBytes(HostPath(door, name), name);
  });
}

// Writes the record into its slot, the older of the two.
void WriteRecord(RecoveryState& recovery) {
  ++recovery.Record.Sequence;
  recovery.Journal.Write(FormatJournalRecord(recovery.Record), JournalSlotOffset(recovery.Record));
}

// Writes the record into both slots and syncs the journal: a record recovery
// must find after a power cut, even when the next record written over it is
// torn.
void WriteRecordDurably(RecoveryState& recovery) {
  WriteRecord(recovery);
  WriteRecord(recovery);
  recovery.Journal.Sync();
}

// Makes the run's record say that everything before `position` is served and
// the outputs have their present lengths; `held` names the hold file of the
// request about to be served. True when that hold file is new since the
// checkpoint.
bool RecordNow(RunState& state, uint64_t position, bool held) {
  RecoveryState& recovery = state.Recovery;
  Door& door = state.Context.TheDoor;
  // Made whole before it replaces the last one: a length that cannot be had
  // leaves that record as it was, for the error handling to cut back to.
  JournalRecord record = recovery.Record;
  record.Position = position;
  record.OutputLength = OutputLengthNow(door, state.Writer.Destination, state.Context.OutputFile);
  record.LogLength = OutputLengthNow(door, state.RequestLog, state.Context.RequestLogFile);
  record.HoldFile.clear();
  record.HoldLength.reset();
  // The first record of a claim (or one an earlier version wrote) is its own
  // checkpoint.
  if (!record.Checkpoint) MakeCheckpoint(record);
  std::vector<HoldSinceCheckpoint>& holds = record.Checkpoint->Holds;
  bool newHold = false;
  if (held) {
    record.HoldFile = HoldFileName(state.Current.PartSize);
    record.HoldLength = OutputLengthNow(door, state.Writer.Destination, record.HoldFile);
    newHold = std::none_of(holds.begin(), holds.end(),
                           [&](const HoldSinceCheckpoint& hold) { return hold.File == record.HoldFile; });
    if (newHold) holds.push_back({record.HoldFile, record.HoldLength, record.HoldLength});
  }
  for (HoldSinceCheckpoint& hold : holds) {
    hold.Now = hold.File == record.HoldFile ? record.HoldLength : OutputLengthNow(door, state.Writer.Destination, hold.File);
  }
  record.Failures = position == recovery.FailuresAt ? recovery.Failures : 0;
  // Too many hold files since the checkpoint for one record (only a new one
  // makes a record longer than it can be otherwise): after a new checkpoint
  // there are none.
  if (newHold && !FitsJournalRecord(record)) {
    CheckpointJournal(state);
    return RecordNow(state, position, held);
  }
  recovery.Record = std::move(record);
  return newHold;
}

// The newest record of the server's journal, when it holds one.
std::optional<JournalRecord> ReadJournal(const RunState& state) {
  const std::string journal = JournalFileName(state);
  if (!IsOrdinaryFile(state.Context.TheDoor, journal)) return std::nullopt;
  return ParseJournalRecord(ReadFileStart(state.Context.TheDoor, journal, kJournalFileSize));
}

}  // namespace

std::string HiddenNameBeside(const std::string& name, const std::string& suffix) {
  std::string_view directory, base;
  SplitDosPath(name, directory, base);
  return std::string(directory) + "." + std::string(base) + suffix;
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
  const std::optional<JournalRecord> record = ReadJournal(state);
  if (!record) return true;
  if (!DescribesCheckpoint(*record)) return false;
  bool grew = false;
  ForEachOutput(state, *record, [&](const std::string& name, const std::optional<uint64_t>& length) {
    grew = grew || GrewSince(state.Context.TheDoor, name, length);
  });
  return !grew;
}

bool LockServer(RunState& state) {
  return state.Recovery.ServerLock.TryAcquire(state.Context.TheDoor, LockFileName(state));
}

void OpenClaimedRequestFile(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  Door& door = state.Context.TheDoor;
  const std::string journal = JournalFileName(state);
  std::optional<JournalRecord> resumed;
  if (recovery.Resuming) {
    if (const std::optional<JournalRecord> newest = ReadJournal(state)) {
      resumed = TrustedRecord(state, *newest);
      CutBackTo(state, *resumed);
      // A log the killed run had not yet created goes whole: this run's header
      // lines with it.
      OpenLogs(state);
      NoteOutputsOf(state, *resumed);
    }
  } else {
    // A journal left by a run killed after its retirement speaks of another file.
    if (NameExists(door, journal)) DeleteFile(door, journal);
    recovery.ClaimedFile = ClaimedFileName(state.Context.RequestFile);
    // What the run takes in is on disk before it is taken.
    SyncFileBytes(door, state.Context.RequestFile);
    RenameFile(door, state.Context.RequestFile, recovery.ClaimedFile);
  }
  state.RequestReader.Open(door, recovery.ClaimedFile);
  // The claimed file is the request file to whoever reads about a failure.
  state.RequestReader.ShowAs(state.Context.RequestFile);
  // The record is made before the journal is opened: the error handling cuts
  // the outputs back to the record of an open journal.
  if (resumed) {
    recovery.Record = *resumed;
    recovery.FailuresAt = resumed->Position;
    recovery.Failures = resumed->Failures;
    if (resumed->Position > 0) state.RequestReader.Seek(resumed->Position);
  } else {
    recovery.Record = JournalRecord{};
    RecordNow(state, 0, false);
  }
  recovery.Journal.Open(door, journal);
  // From here on the journal always holds a record, so that a failure before the
  // first message can be counted.
  if (resumed) {
    WriteJournal(state, resumed->Position, false);
  } else {
    // The outputs are as the runs before left them, synced before their claims
    // ended: the first record is a checkpoint once the journal is synced.
    WriteRecordDurably(recovery);
  }
}

void WriteJournal(RunState& state, uint64_t position, bool held) {
  // A record that names a hold file anew is on the disk before the file gets
  // a byte: every record a power cut leaves then names each hold file that may
  // have replies since its checkpoint, for recovery to cut back.
  if (RecordNow(state, position, held)) {
    WriteRecordDurably(state.Recovery);
  } else {
    WriteRecord(state.Recovery);
  }
}

void CheckpointJournal(RunState& state) {
  SyncChanges(state.Context.TheDoor);
  MakeCheckpoint(state.Recovery.Record);
  WriteRecordDurably(state.Recovery);
}

int CountFailureAtJournal(RunState& state) {
  RecoveryState& recovery = state.Recovery;
  if (!recovery.Journal.IsOpen()) return 1;
  ++recovery.Record.Failures;
  WriteRecord(recovery);
  return recovery.Record.Failures;
}

void CutBackToJournal(RunState& state) { CutBackTo(state, state.Recovery.Record); }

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
