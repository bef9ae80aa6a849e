// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of one server kept apart, a claimed request file finished after a killed
// run, and messages the BBS appends while a run reads.
#include "run/Recovery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/StateFiles.h"
#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

std::string Message(const std::string& call, const std::string& subject) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "/EX"});
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

TEST(Recovery, ASecondRunOfTheSameServerEndsAtOnceUntouched) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Message("A", "HELLO"));
  FileLock otherRun;
  ASSERT_TRUE(otherRun.TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
  const auto before = scratch.List();
  EXPECT_EQ(scratch.Run(), kExitServerBusy);
  EXPECT_EQ(scratch.List(), before) << "no file is made, changed or renamed";
  EXPECT_EQ(scratch.ConsoleErrors, "orvatrix: another run is serving REQFIL; this one ends untouched\n");
  EXPECT_EQ(scratch.ConsoleOutput, "");

  otherRun.Release();
  EXPECT_EQ(scratch.Run(), kExitRegular) << "a lock that is no longer held never blocks";
  EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
  EXPECT_EQ(scratch.Run("/XOTHER"), kExitRegular) << "another server is not held by REQFIL's lock";
}

TEST(Recovery, JournalRecordsReadBackAndHaveOneLength) {
  JournalRecord record;
  record.Position = 123456789012ULL;
  record.OutputLength = 42;
  record.HoldFile = "2000.OUT";
  record.HoldLength = 0;
  record.Failures = 2;
  record.Sequence = 7;
  record.Checkpoint = JournalCheckpoint{100, 40, std::nullopt, 1, {{"2000.OUT", std::nullopt, 0}, {"800.OUT", 5, 9}}};
  const std::string text = FormatJournalRecord(record);
  EXPECT_EQ(text.size(), kJournalRecordSize);
  EXPECT_EQ(text.size(), FormatJournalRecord(JournalRecord{}).size());
  const std::optional<JournalRecord> back = ParseJournalRecord(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Position, record.Position);
  EXPECT_EQ(back->OutputLength, record.OutputLength);
  EXPECT_EQ(back->LogLength, std::nullopt);
  EXPECT_EQ(back->HoldFile, "2000.OUT");
  EXPECT_EQ(back->HoldLength, 0u);
  EXPECT_EQ(back->Failures, 2);
  EXPECT_EQ(back->Sequence, 7u);
  ASSERT_TRUE(back->Checkpoint);
  EXPECT_EQ(back->Checkpoint->Position, 100u);
  EXPECT_EQ(back->Checkpoint->OutputLength, 40u);
  EXPECT_EQ(back->Checkpoint->LogLength, std::nullopt);
  EXPECT_EQ(back->Checkpoint->Failures, 1);
  ASSERT_EQ(back->Checkpoint->Holds.size(), 2u);
  EXPECT_EQ(back->Checkpoint->Holds[1].File, "800.OUT");
  EXPECT_EQ(back->Checkpoint->Holds[1].AtCheckpoint, 5u);
  EXPECT_EQ(back->Checkpoint->Holds[1].Now, 9u);
  EXPECT_FALSE(DescribesCheckpoint(*back));
  const JournalRecord then = AtCheckpoint(*back);
  EXPECT_EQ(then.Position, 100u);
  EXPECT_EQ(then.Checkpoint->Holds[1].Now, 5u) << "the hold files at their lengths then";
  EXPECT_TRUE(DescribesCheckpoint(then));
  EXPECT_FALSE(ParseJournalRecord("garbage"));
}

// The journal's two slots: the newer whole record counts; one torn by a power
// cut, or zero bytes the disk never got, is none; a record of the earlier
// version is read as it stands.
TEST(Recovery, TheNewerWholeRecordOfTheTwoSlotsCounts) {
  auto recordAt = [](uint64_t sequence, uint64_t position) {
    JournalRecord record;
    record.Sequence = sequence;
    record.Position = position;
    return FormatJournalRecord(record);
  };
  std::string torn = recordAt(6, 300);
  torn.replace(20, 4, "9999");
  const std::string zeros(kJournalRecordSize, '\0');
  struct Case {
    std::string journal;
    std::optional<uint64_t> position;
    const char* what;
  };
  const Case cases[] = {
      {recordAt(4, 100) + recordAt(5, 200), 200, "the second slot newer"},
      {recordAt(6, 300) + recordAt(5, 200), 300, "the first slot newer"},
      {torn + recordAt(5, 200), 200, "the newer torn"},
      {zeros + recordAt(5, 200), 200, "the other slot never written"},
      {recordAt(5, 200).substr(0, 40), std::nullopt, "a journal cut short in its record"},
      {zeros + zeros, std::nullopt, "zero bytes only"},
      {"", std::nullopt, "empty"},
      {"ORVATRIX-JOURNAL-1 77 10 - - - 1" + std::string(222, ' ') + "\n", 77, "a record of the earlier version"},
  };
  for (const Case& c : cases) {
    const std::optional<JournalRecord> record = ParseJournalRecord(c.journal);
    EXPECT_EQ(record ? std::optional<uint64_t>(record->Position) : std::nullopt, c.position) << c.what;
  }
  const std::optional<JournalRecord> earlier = ParseJournalRecord(cases[7].journal);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->OutputLength, 10u);
  EXPECT_EQ(earlier->Failures, 1);
  EXPECT_TRUE(DescribesCheckpoint(*earlier)) << "trusted as it stands";
}

TEST(Recovery, AKilledRunsClaimedFileIsFinishedExactlyOnce) {
  Scratch scratch;
  scratch.WriteSetup({});
  const std::string first = Message("A", "ONE"), second = Message("B", "TWO"), third = Message("C", "THREE");
  // What a run killed inside the reply to TWO leaves: the claimed file, the reply
  // to ONE, a torn reply to TWO and a journal pointing at TWO.
  scratch.Write("REQFIL.IN", first);
  ASSERT_EQ(scratch.Run(), kExitRegular);
  const std::string replyToOne = scratch.Read("REQFIL.OUT");
  const std::string logAfterOne = scratch.Read("ORVA.LOG");
  scratch.Write(".REQFIL.IN.work", first + second + third);
  scratch.Write("REQFIL.OUT", replyToOne + "SP B < REQFIL\r\nNot recog");
  scratch.Write("ORVA.LOG", logAfterOne.substr(0, logAfterOne.size() - 5));  // as before its /EX
  JournalRecord record;
  record.Position = first.size();
  record.OutputLength = replyToOne.size();
  record.LogLength = logAfterOne.size() - 5;
  scratch.Write(".REQFIL.journal", FormatJournalRecord(record));
  scratch.Write("REQFIL.IN", Message("D", "FOUR"));  // exported by the BBS meanwhile

  ASSERT_EQ(scratch.Run(), kExitRegular);
  const std::string output = scratch.Read("REQFIL.OUT");
  EXPECT_EQ(Count(output, "Not recognized > ONE"), 1u);
  EXPECT_EQ(Count(output, "Not recognized > TWO"), 1u);
  EXPECT_EQ(Count(output, "Not recognized > THREE"), 1u);
  EXPECT_EQ(output.find("Not recog\r\n"), std::string::npos) << "the torn reply is gone";
  EXPECT_EQ(Count(output, "/EX\r\n"), 3u);
  EXPECT_EQ(Count(scratch.Read("ORVA.LOG"), " ** Not recognized  **"), 3u);
  EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work"));
  EXPECT_FALSE(scratch.Exists(".REQFIL.journal"));
  EXPECT_EQ(scratch.Read("REQFIL.OLD"), first + second + third);
  EXPECT_EQ(scratch.Read("REQFIL.IN"), Message("D", "FOUR")) << "the new export waits for the next run";

  ASSERT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "Not recognized > FOUR"), 1u);
}

TEST(Recovery, AClaimWithoutJournalIsServedFromItsStart) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write(".REQFIL.work", Message("A", "ONE"));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  EXPECT_EQ(Count(scratch.Read("REQFIL.OUT"), "Not recognized > ONE"), 1u);
  EXPECT_TRUE(scratch.Exists("REQFILOLD")) << "a bare request file retires as REQFILOLD";
}

TEST(Recovery, MessagesAppendedDuringARunAreServedNowOrNext) {
  Scratch scratch;
  scratch.WriteSetup({});
  constexpr int kMessages = 400;
  std::string initial;
  for (int i = 0; i < 100; ++i) initial += Message("W" + std::to_string(i), "M" + std::to_string(i));
  scratch.Write("REQFIL.IN", initial);
  std::atomic<bool> started{false};
  std::thread bbs([&] {
    started = true;
    for (int i = 100; i < kMessages; ++i) {
      // The BBS appends each exported message by name.
      std::ofstream file(scratch.Root() + "/REQFIL.IN", std::ios::binary | std::ios::app);
      file << Message("W" + std::to_string(i), "M" + std::to_string(i));
    }
  });
  while (!started) std::this_thread::yield();
  ASSERT_EQ(scratch.Run(), kExitRegular);
  bbs.join();
  // What the first run left is served by the next ones: an export that came
  // after its last claim, and a claim it left because the BBS still held that
  // file open for an append when the run reached its end. A run that finishes
  // a left claim leaves a new export to the run after it.
  for (int later = 0; later < 2 && (scratch.Exists("REQFIL.IN") || scratch.Exists(".REQFIL.IN.work")); ++later) {
    ASSERT_EQ(scratch.Run(), kExitRegular);
  }
  EXPECT_FALSE(scratch.Exists("REQFIL.IN"));
  EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work"));
  const std::string output = scratch.Read("REQFIL.OUT");
  for (int i = 0; i < kMessages; ++i) {
    EXPECT_EQ(Count(output, "Not recognized > M" + std::to_string(i) + "\r\n"), 1u) << "message " << i;
  }
}

}  // namespace
}  // namespace orvatrix
