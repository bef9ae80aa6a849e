// Claiming the request file, keeping runs of one server apart, and finishing the
// work of a run that was killed.
//
// A run renames its request file to a hidden work name beside it before serving
// it, so that the BBS exports new messages to a fresh request file meanwhile.
// Before each message it rewrites a one-record journal: the position in the
// claimed file where the message starts and the lengths of the files a reply may
// append to. A run that finds a claimed file cuts those files back to the
// recorded lengths (a torn or unlogged reply of the killed run goes) and serves
// the claimed file on from the recorded position. Retiring the file ends the
// claim. In normal operation every output stays append-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/RunState.h"

namespace orvatrix {

struct JournalRecord {
  uint64_t Position = 0;
  std::optional<uint64_t> OutputLength;
  std::optional<uint64_t> LogLength;
  std::string HoldFile;  // "" when the request is not held
  std::optional<uint64_t> HoldLength;
  // Runs in a row that failed for the host's reasons at this position.
  int Failures = 0;
};

std::string FormatJournalRecord(const JournalRecord& record);
std::optional<JournalRecord> ParseJournalRecord(const std::string& text);

// The hidden names beside the server's files: "." + name + suffix.
std::string HiddenNameBeside(const std::string& name, const std::string& suffix);
std::string LockFileName(const RunState& state);
std::string JournalFileName(const RunState& state);
std::string ClaimedFileName(const std::string& requestFile);

// Picks the request file: a claimed file left by an earlier run first (the run
// then resumes it), else RequestFile, else RequestFile without its last three
// characters. False when there is nothing to serve.
bool FindRequestFile(RunState& state);

// Whether a claimed file that an earlier run left waits for the next run.
bool ClaimWaits(const RunState& state);

// Whether the next run would leave the outputs as they are when it resumes the
// waiting claim: nothing was written after its journal. The outputs may then be
// handed over before it resumes.
bool ClaimIsClean(const RunState& state);

// Takes the server's lock; false when another run holds it.
bool LockServer(RunState& state);

// Claims the request file (or, when resuming, cuts the outputs back to the
// journal) and opens it for reading at the position to serve from.
void OpenClaimedRequestFile(RunState& state);

// Records that everything before `position` is served and the outputs have their
// present lengths; `held` names the hold file of the request about to be served.
// An output the run holds open gives its length from what it wrote, so a record
// costs the host no more than its one write.
void WriteJournal(RunState& state, uint64_t position, bool held);

// Counts a failure of the host at the message the journal points to, for the
// next run to see; returns how many runs in a row have now failed there.
int CountFailureAtJournal(RunState& state);

// Cuts the outputs back to the lengths of the last journal record, as the next
// run would: the reply and log entry of the message it points to go.
void CutBackToJournal(RunState& state);

// The file the retirement renames: the claimed file once there is one.
const std::string& FileToRetire(const RunState& state);

// Ends the claim after the retirement: the journal goes.
void EndClaim(RunState& state);

// A run killed between its retirement and the end of its claim leaves a journal
// of no claim. A run that finds nothing to serve removes it, under the server's
// lock so that no run claiming meanwhile loses its own; failures leave it to the
// next claim.
void RemoveStaleJournal(RunState& state);

}  // namespace orvatrix
