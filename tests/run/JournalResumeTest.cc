// SPDX-License-Identifier: GPL-3.0-or-later
// A run that finds a claim and a journal as a killed run leaves them: the outputs
// are cut back to exactly the lengths the journal records, serving goes on at the
// journal's message, and the claim ends with the run. No timing: the killed
// run's leavings are written by hand from one undisturbed run's outputs.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "run/Recovery.h"
#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

std::string Message(const std::string& call, const std::string& subject, const std::string& home) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "R:941231/2359Z @:" + home, "/EX"});
}

// The three messages of the claimed file; the third comes from a held requester.
const std::string kFirst = Message("A", "ONE", "W1BBS.NA");
const std::string kSecond = Message("B", "TWO", "W1BBS.NA");
const std::string kThird = Message("C", "W", "HELD.NA");  // the database list honours holding
const std::string kRequests = kFirst + kSecond + kThird;

void PrepareServer(Scratch& scratch) {
  scratch.WriteSetup({});
  scratch.Write("ORVAPART.CFG", "HELD. 2000 HOLD\r\n");
}

// Where each reply and log entry ends in the outputs of one undisturbed run.
struct Undisturbed {
  std::string Output, Held, Log, Retired;
  size_t FirstReplyEnd = 0;   // in Output
  size_t LogAfterFirst = 0;   // in Log: header and the first entry
  size_t LogAfterSecond = 0;  // in Log: and the second entry
};

size_t EndOfEntry(const std::string& log, const std::string& subject) {
  const size_t entry = log.find(" " + subject + " ** ");
  const size_t separatorEnd = log.find("\r\n", log.find("\r\n", entry) + 2) + 2;
  return separatorEnd;
}

Undisturbed RunUndisturbed() {
  Scratch scratch;
  PrepareServer(scratch);
  scratch.Write("REQFIL.IN", kRequests);
  EXPECT_EQ(scratch.Run(), kExitRegular);
  Undisturbed run{scratch.Read("REQFIL.OUT"), scratch.Read("2000.OUT"), scratch.Read("ORVA.LOG"),
                  scratch.Read("REQFIL.OLD")};
  run.FirstReplyEnd = run.Output.find("/EX\r\n") + 5;
  run.LogAfterFirst = EndOfEntry(run.Log, "ONE");
  run.LogAfterSecond = EndOfEntry(run.Log, "TWO");
  return run;
}

TEST(JournalResume, AKilledRunsOutputsAreCutBackToTheJournalAndServingGoesOnAtItsMessage) {
  const Undisturbed undisturbed = RunUndisturbed();
  ASSERT_LT(undisturbed.FirstReplyEnd, undisturbed.Output.size()) << "the second reply follows the first";
  ASSERT_NE(undisturbed.Held.find("SP C@HELD.NA"), std::string::npos) << "the third reply is held";

  struct Case {
    const char* what;
    uint64_t position;  // where the journal's message starts in the claimed file
    JournalRecord record;
    std::string output, held, log;  // as the killed run left them; held "" when missing
  };
  const std::string& out = undisturbed.Output;
  const std::string& log = undisturbed.Log;
  const Case cases[] = {
      {"killed while logging TWO: its whole reply is written, its log entry half",
       kFirst.size(),
       {kFirst.size(), undisturbed.FirstReplyEnd, undisturbed.LogAfterFirst, "", std::nullopt},
       out,
       "",
       log.substr(0, undisturbed.LogAfterFirst + 20)},
      {"killed inside TWO's reply",
       kFirst.size(),
       {kFirst.size(), undisturbed.FirstReplyEnd, undisturbed.LogAfterFirst, "", std::nullopt},
       out.substr(0, undisturbed.FirstReplyEnd + 30),
       "",
       log.substr(0, undisturbed.LogAfterFirst)},
      {"killed inside the held third reply, the hold file new",
       kFirst.size() + kSecond.size(),
       {kFirst.size() + kSecond.size(), out.size(), undisturbed.LogAfterSecond, "2000.OUT", std::nullopt},
       out,
       undisturbed.Held.substr(0, undisturbed.Held.size() / 2),
       log.substr(0, undisturbed.LogAfterSecond)},
      {"killed inside the held third reply, the hold file holding an earlier reply",
       kFirst.size() + kSecond.size(),
       {kFirst.size() + kSecond.size(), out.size(), undisturbed.LogAfterSecond, "2000.OUT", undisturbed.Held.size()},
       out + "SP C@HELD.NA < REQFIL\r\nNot rec",
       undisturbed.Held + undisturbed.Held.substr(0, 25),
       log.substr(0, undisturbed.LogAfterSecond) + "12-31"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    PrepareServer(scratch);
    scratch.Write(".REQFIL.IN.work", kRequests);
    scratch.Write("REQFIL.OUT", c.output);
    if (!c.held.empty()) scratch.Write("2000.OUT", c.held);
    scratch.Write("ORVA.LOG", c.log);
    scratch.Write(".REQFIL.journal", FormatJournalRecord(c.record));

    ASSERT_EQ(scratch.Run(), kExitRegular) << c.what;
    EXPECT_EQ(scratch.Read("REQFIL.OUT"), undisturbed.Output) << c.what;
    EXPECT_EQ(scratch.Read("2000.OUT"), c.record.HoldLength ? undisturbed.Held + undisturbed.Held : undisturbed.Held)
        << c.what;
    EXPECT_EQ(scratch.Read("ORVA.LOG"), undisturbed.Log) << c.what;
    EXPECT_EQ(scratch.Read("REQFIL.OLD"), undisturbed.Retired) << c.what;
    EXPECT_FALSE(scratch.Exists(".REQFIL.journal")) << c.what << ": the journal goes with the claim";
    EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work")) << c.what;
  }
}

// A journal of the records given, each in its slot, the rest zero bytes.
std::string JournalOf(const std::vector<JournalRecord>& records) {
  std::string journal(kJournalFileSize, '\0');
  for (const JournalRecord& record : records) {
    journal.replace(JournalSlotOffset(record), kJournalRecordSize, FormatJournalRecord(record));
  }
  return journal;
}

// What a power cut leaves of a run of the three messages, and the one run after
// it: a record counts only when the bytes it speaks of are on the disk, else its
// checkpoint does; the outputs end as one undisturbed run leaves them.
TEST(JournalResume, AfterAPowerCutARecordCountsOnlyWithItsBytesOnTheDisk) {
  const Undisturbed undisturbed = RunUndisturbed();
  const std::string& out = undisturbed.Output;
  const std::string& log = undisturbed.Log;
  size_t headerEnd = 0;
  for (int line = 0; line < 3; ++line) headerEnd = log.find("\r\n", headerEnd) + 2;

  // The claim's first record, its own checkpoint: no output file yet, the log
  // with its header. Then the records before TWO and before the held third.
  JournalRecord claimed;
  claimed.LogLength = headerEnd;
  claimed.Sequence = 1;
  MakeCheckpoint(claimed);
  JournalRecord beforeTwo = claimed;
  beforeTwo.Position = kFirst.size();
  beforeTwo.OutputLength = undisturbed.FirstReplyEnd;
  beforeTwo.LogLength = undisturbed.LogAfterFirst;
  beforeTwo.Sequence = 2;
  JournalRecord beforeHeld = beforeTwo;
  beforeHeld.Position = kFirst.size() + kSecond.size();
  beforeHeld.OutputLength = out.size();
  beforeHeld.LogLength = undisturbed.LogAfterSecond;
  beforeHeld.HoldFile = "2000.OUT";
  beforeHeld.Checkpoint->Holds = {{"2000.OUT", std::nullopt, std::nullopt}};
  std::string tornBeforeHeld = JournalOf({claimed, beforeHeld});
  tornBeforeHeld[JournalSlotOffset(beforeHeld) + 25] ^= 1;

  // The first reply as the killed run wrote it, one byte apart from what a run
  // writes now: it stays when the record that counts it is trusted.
  std::string firstAsWritten = out.substr(0, undisturbed.FirstReplyEnd);
  firstAsWritten[firstAsWritten.find("ONE")] = '0';
  std::string outAfterTrustedRecord = firstAsWritten + out.substr(undisturbed.FirstReplyEnd);

  using File = std::optional<std::string>;  // nothing: no such file
  struct Case {
    const char* what;
    std::string journal;
    File output, held, log;
    std::string expectedOutput;
  };
  const Case cases[] = {
      {"the newest record counts replies that never reached the disk: the outputs end before it",
       JournalOf({claimed, beforeHeld}), std::nullopt, std::nullopt, log.substr(0, headerEnd), out},
      {"the outputs as long as the newest record says, zero bytes the disk never got",
       JournalOf({claimed, beforeHeld}), std::string(out.size(), '\0'), std::nullopt,
       log.substr(0, headerEnd) + std::string(undisturbed.LogAfterSecond - headerEnd, '\0'), out},
      {"the newest record whole, its replies on the disk, the new hold file zero bytes",
       JournalOf({claimed, beforeHeld}), out, std::string(undisturbed.Held.size(), '\0'),
       log.substr(0, undisturbed.LogAfterSecond), out},
      {"the newest record torn, the other slot's whole", tornBeforeHeld, out, std::nullopt,
       log.substr(0, undisturbed.LogAfterSecond), out},
      {"the newest record no checkpoint but whole with its replies (a kill): it counts",
       JournalOf({claimed, beforeTwo}), firstAsWritten + "SP B < REQFIL\r\nNot rec", std::nullopt,
       log.substr(0, undisturbed.LogAfterFirst), outAfterTrustedRecord},
      {"a log without its header: zero bytes where it was", JournalOf({claimed}), std::nullopt, std::nullopt,
       std::string(headerEnd, '\0'), out},
      {"a journal of zero bytes, the power gone before its first sync, and a log without its header",
       std::string(kJournalFileSize, '\0'), std::nullopt, std::nullopt, std::string(headerEnd, '\0'), out},
      {"a journal cut short, the new log empty", "", std::nullopt, std::nullopt, "", out},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    PrepareServer(scratch);
    scratch.Write(".REQFIL.IN.work", kRequests);
    scratch.Write(".REQFIL.journal", c.journal);
    if (c.output) scratch.Write("REQFIL.OUT", *c.output);
    if (c.held) scratch.Write("2000.OUT", *c.held);
    if (c.log) scratch.Write("ORVA.LOG", *c.log);

    ASSERT_EQ(scratch.Run(), kExitRegular) << c.what;
    EXPECT_EQ(scratch.Read("REQFIL.OUT"), c.expectedOutput) << c.what;
    EXPECT_EQ(scratch.Read("2000.OUT"), undisturbed.Held) << c.what;
    EXPECT_EQ(scratch.Read("ORVA.LOG"), undisturbed.Log) << c.what;
    EXPECT_EQ(scratch.Read("REQFIL.OLD"), undisturbed.Retired) << c.what;
    EXPECT_FALSE(scratch.Exists(".REQFIL.journal")) << c.what;
    EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work")) << c.what;
  }
}

}  // namespace
}  // namespace orvatrix
