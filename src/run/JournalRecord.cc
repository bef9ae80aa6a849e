// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/JournalRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr const char* kJournalMark = "ORVATRIX-JOURNAL-2";
constexpr const char* kEarlierJournalMark = "ORVATRIX-JOURNAL-1";
constexpr const char* kChecksumStart = " #";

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
uint64_t Checksum(std::string_view text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Sixteen lower-case hex digits; a record is checksummed before every message.
std::string ChecksumText(std::string_view text) {
  uint64_t hash = Checksum(text);
  char digits[16];
  for (size_t at = sizeof digits; at-- > 0; hash >>= 4) digits[at] = "0123456789abcdef"[hash & 15];
  return std::string(digits, sizeof digits);
}

// A record's words, separated by blanks, in a buffer of the record's size (its
// last byte kept for the line end): a record is written before every message,
// so it costs no allocation until it is whole.
class RecordWords {
 public:
  void Word(std::string_view word) {
    const size_t blank = size_ > 0 ? 1 : 0;
    if (size_ + blank + word.size() >= sizeof text_) {
      fits_ = false;
      return;
    }
    if (blank) text_[size_++] = ' ';
    std::memcpy(text_ + size_, word.data(), word.size());
    size_ += word.size();
  }
  void Number(uint64_t number) {
    char digits[20];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    Word(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
  }
  void Length(const std::optional<uint64_t>& length) {
    if (length) Number(*length);
    else Word("-");
  }
  // The words and their checksum; nothing when they do not fit in a record.
  std::optional<std::string> Checksummed() {
    const std::string checksum = "#" + ChecksumText(std::string_view(text_, size_));
    Word(checksum);
    if (!fits_) return std::nullopt;
    return std::string(text_, size_);
  }

 private:
  char text_[kJournalRecordSize];
  size_t size_ = 0;
  bool fits_ = true;
};

std::optional<std::string> RecordText(const JournalRecord& record) {
  RecordWords words;
  words.Word(kJournalMark);
  words.Number(record.Sequence);
  words.Number(record.Position);
  words.Length(record.OutputLength);
  words.Length(record.LogLength);
  words.Word(record.HoldFile.empty() ? "-" : record.HoldFile);
  words.Length(record.HoldLength);
  words.Number(static_cast<uint64_t>(record.Failures));
  if (const std::optional<JournalCheckpoint>& checkpoint = record.Checkpoint) {
    words.Word("C");
    words.Number(checkpoint->Position);
    words.Length(checkpoint->OutputLength);
    words.Length(checkpoint->LogLength);
    words.Number(static_cast<uint64_t>(checkpoint->Failures));
    words.Number(checkpoint->Holds.size());
    for (const HoldSinceCheckpoint& hold : checkpoint->Holds) {
      words.Word(hold.File);
      words.Length(hold.AtCheckpoint);
      words.Length(hold.Now);
    }
  } else {
    words.Word("-");
  }
  return words.Checksummed();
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
  if (!(checksum >> written) || written != ChecksumText(text)) return std::nullopt;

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

bool FitsJournalRecord(const JournalRecord& record) { return RecordText(record).has_value(); }

std::string FormatJournalRecord(const JournalRecord& record) {
  std::optional<std::string> text = RecordText(record);
  if (!text) throw RunError(kIllegalFunctionCall, "journal record too long");
  text->resize(kJournalRecordSize - 1, ' ');
  *text += '\n';
  return std::move(*text);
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
