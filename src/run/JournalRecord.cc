#include "run/JournalRecord.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr const char* kJournalMark = "ORVATRIX-JOURNAL-2";
constexpr const char* kEarlierJournalMark = "ORVATRIX-JOURNAL-1";
constexpr const char* kChecksumStart = " #";

std::string LengthText(const std::optional<uint64_t>& length) { return length ? std::to_string(*length) : "-"; }

bool ParseNumber(const std::string& text, uint64_t& number) {
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  number = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool ParseLength(const std::string& text, std::optional<uint64_t>& length) {
  if (text == "-") {
    length.reset();
    return true;
  }
  uint64_t number = 0;
  if (!ParseNumber(text, number)) return false;
  length = number;
  return true;
}

bool ParseCount(const std::string& text, int& count) {
  uint64_t number = 0;
  if (!ParseNumber(text, number) || number > 1000000) return false;
  count = static_cast<int>(number);
  return true;
}

// FNV-1a: enough to tell a record torn by a power cut from a whole one.
std::string Checksum(const std::string& text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, hash);
  return digits;
}

// The record's fields and checksum, before the padding.
std::string RecordText(const JournalRecord& record) {
  std::string text = std::string(kJournalMark) + " " + std::to_string(record.Sequence) + " " +
                     std::to_string(record.Position) + " " + LengthText(record.OutputLength) + " " +
                     LengthText(record.LogLength) + " " + (record.HoldFile.empty() ? "-" : record.HoldFile) + " " +
                     LengthText(record.HoldLength) + " " + std::to_string(record.Failures);
  if (const std::optional<JournalCheckpoint>& checkpoint = record.Checkpoint) {
    text += " C " + std::to_string(checkpoint->Position) + " " + LengthText(checkpoint->OutputLength) + " " +
            LengthText(checkpoint->LogLength) + " " + std::to_string(checkpoint->Failures) + " " +
            std::to_string(checkpoint->Holds.size());
    for (const HoldSinceCheckpoint& hold : checkpoint->Holds) {
      text += " " + hold.File + " " + LengthText(hold.AtCheckpoint) + " " + LengthText(hold.Now);
    }
  } else {
    text += " -";
  }
  return text + kChecksumStart + Checksum(text);
}

std::optional<JournalRecord> ParseEarlierRecord(const std::string& text) {
  std::istringstream fields(text.substr(0, text.find('\n')));
  std::string mark, position, output, log, hold, holdLength, failures;
  JournalRecord record;
  if (!(fields >> mark >> position >> output >> log >> hold >> holdLength) || mark != kEarlierJournalMark ||
      !ParseNumber(position, record.Position) || !ParseLength(output, record.OutputLength) ||
      !ParseLength(log, record.LogLength) || !ParseLength(holdLength, record.HoldLength)) {
    return std::nullopt;
  }
  if (hold != "-") record.HoldFile = hold;
  // A record of a run before failures were counted has six fields.
  if (fields >> failures && !ParseCount(failures, record.Failures)) return std::nullopt;
  return record;
}

std::optional<JournalRecord> ParseSlot(const std::string& slot) {
  const size_t checksumAt = slot.rfind(kChecksumStart);
  if (checksumAt == std::string::npos) return std::nullopt;
  const std::string text = slot.substr(0, checksumAt);
  std::istringstream checksum(slot.substr(checksumAt + 2));
  std::string written;
  if (!(checksum >> written) || written != Checksum(text)) return std::nullopt;

  std::istringstream fields(text);
  std::string mark, sequence, position, output, log, hold, holdLength, failures, marker;
  JournalRecord record;
  if (!(fields >> mark >> sequence >> position >> output >> log >> hold >> holdLength >> failures >> marker) ||
      mark != kJournalMark || !ParseNumber(sequence, record.Sequence) || !ParseNumber(position, record.Position) ||
      !ParseLength(output, record.OutputLength) || !ParseLength(log, record.LogLength) ||
      !ParseLength(holdLength, record.HoldLength) || !ParseCount(failures, record.Failures)) {
    return std::nullopt;
  }
  if (hold != "-") record.HoldFile = hold;
  if (marker == "-") return record;
  if (marker != "C") return std::nullopt;
  JournalCheckpoint checkpoint;
  std::string holdCount;
  int holds = 0;
  if (!(fields >> position >> output >> log >> failures >> holdCount) || !ParseNumber(position, checkpoint.Position) ||
      !ParseLength(output, checkpoint.OutputLength) || !ParseLength(log, checkpoint.LogLength) ||
      !ParseCount(failures, checkpoint.Failures) || !ParseCount(holdCount, holds)) {
    return std::nullopt;
  }
  for (int k = 0; k < holds; ++k) {
    HoldSinceCheckpoint held;
    std::string then, now;
    if (!(fields >> held.File >> then >> now) || !ParseLength(then, held.AtCheckpoint) || !ParseLength(now, held.Now))
      return std::nullopt;
    checkpoint.Holds.push_back(std::move(held));
  }
  record.Checkpoint = std::move(checkpoint);
  return record;
}

}  // namespace

bool FitsJournalRecord(const JournalRecord& record) { return RecordText(record).size() < kJournalRecordSize; }

std::string FormatJournalRecord(const JournalRecord& record) {
  std::string text = RecordText(record);
  if (text.size() >= kJournalRecordSize) throw RunError(kIllegalFunctionCall, "journal record too long");
  text.resize(kJournalRecordSize - 1, ' ');
  text += '\n';
  return text;
}

uint64_t JournalSlotOffset(const JournalRecord& record) { return (record.Sequence % 2) * kJournalRecordSize; }

std::optional<JournalRecord> ParseJournalRecord(const std::string& journal) {
  if (journal.rfind(kEarlierJournalMark, 0) == 0) return ParseEarlierRecord(journal);
  std::optional<JournalRecord> newest;
  for (size_t at = 0; at < journal.size() && at < kJournalFileSize; at += kJournalRecordSize) {
    std::optional<JournalRecord> record = ParseSlot(journal.substr(at, kJournalRecordSize));
    if (record && (!newest || record->Sequence > newest->Sequence)) newest = std::move(record);
  }
  return newest;
}

bool DescribesCheckpoint(const JournalRecord& record) {
  const std::optional<JournalCheckpoint>& checkpoint = record.Checkpoint;
  if (!checkpoint) return true;
  return record.Position == checkpoint->Position && record.OutputLength == checkpoint->OutputLength &&
         record.LogLength == checkpoint->LogLength &&
         std::all_of(checkpoint->Holds.begin(), checkpoint->Holds.end(),
                     [](const HoldSinceCheckpoint& hold) { return hold.Now == hold.AtCheckpoint; });
}

JournalRecord AtCheckpoint(const JournalRecord& record) {
  if (!record.Checkpoint) return record;
  JournalRecord back;
  back.Sequence = record.Sequence;
  back.Checkpoint = record.Checkpoint;
  back.Position = back.Checkpoint->Position;
  back.OutputLength = back.Checkpoint->OutputLength;
  back.LogLength = back.Checkpoint->LogLength;
  back.Failures = back.Checkpoint->Failures;
  for (HoldSinceCheckpoint& hold : back.Checkpoint->Holds) hold.Now = hold.AtCheckpoint;
  return back;
}

void MakeCheckpoint(JournalRecord& record) {
  record.Checkpoint = JournalCheckpoint{record.Position, record.OutputLength, record.LogLength, record.Failures, {}};
}

}  // namespace orvatrix
