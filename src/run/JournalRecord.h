// SPDX-License-Identifier: GPL-3.0-or-later
// The records of a claim's journal (".NAME.journal") and their text.
//
// A record says where serving stands: the position in the claimed file of the
// next message and the lengths the outputs had before it. It also carries the
// last checkpoint, a record whose outputs were synced before the record itself
// was written and synced, and the hold files written since then with their
// lengths at the checkpoint and now. A record that a power cut left without
// the bytes it speaks of is not trusted; its checkpoint is.
//
// The journal holds two records of kJournalRecordSize bytes, written in turn
// (by their sequence number), each ended by a checksum: a record torn by a
// power cut leaves the one before it whole. A journal of the earlier version
// holds one record of its own form at the start, trusted as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvatrix {

inline constexpr size_t kJournalRecordSize = 512;
inline constexpr size_t kJournalFileSize = 2 * kJournalRecordSize;

// A hold file written since the checkpoint: its length then and now (nothing:
// there was no such file).
struct HoldSinceCheckpoint {
  std::string File;
  std::optional<uint64_t> AtCheckpoint;
  std::optional<uint64_t> Now;
};

// Where serving stood at the last checkpoint.
struct JournalCheckpoint {
  uint64_t Position = 0;
  std::optional<uint64_t> OutputLength;
  std::optional<uint64_t> LogLength;
  int Failures = 0;
  std::vector<HoldSinceCheckpoint> Holds;
};

struct JournalRecord {
  uint64_t Position = 0;
  std::optional<uint64_t> OutputLength;
  std::optional<uint64_t> LogLength;
  std::string HoldFile;  // "" when the request is not held
  std::optional<uint64_t> HoldLength;
  // Runs in a row that failed for the host's reasons at this position.
  int Failures = 0;
  // Nothing in a record trusted as it stands (of the earlier version).
  std::optional<JournalCheckpoint> Checkpoint = std::nullopt;
  // Counts the records of a claim; the record goes into slot Sequence % 2.
  uint64_t Sequence = 0;
};

// The record's text, kJournalRecordSize bytes; throws RunError when the record
// does not fit (FitsJournalRecord).
std::string FormatJournalRecord(const JournalRecord& record);
bool FitsJournalRecord(const JournalRecord& record);

// Where the record goes in the journal.
uint64_t JournalSlotOffset(const JournalRecord& record);

// The newest whole record of a journal's contents, either slot; nothing when
// neither holds one.
std::optional<JournalRecord> ParseJournalRecord(const std::string& journal);

// Whether the record says no more than its checkpoint: recovery may trust it
// without asking the outputs, and what it records was synced.
bool DescribesCheckpoint(const JournalRecord& record);

// The record as its checkpoint left things: the outputs at their lengths then,
// the hold files written since at theirs.
JournalRecord AtCheckpoint(const JournalRecord& record);

// The record made its own checkpoint: what it records is what was synced.
void MakeCheckpoint(JournalRecord& record);

}  // namespace orvatrix
