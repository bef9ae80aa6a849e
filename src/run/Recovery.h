// SPDX-License-Identifier: GPL-3.0-or-later
// Claiming the request file, keeping runs of one server apart, and finishing the
// work of a run that was killed, or whose machine lost its power.
//
// A run renames its request file to a hidden work name beside it before serving
// it, so that the BBS exports new messages to a fresh request file meanwhile;
// the file's bytes are synced first, so that what a run takes in is on disk.
// Before each message it writes a journal record: the position in the claimed
// file where the message starts and the lengths of the files a reply may append
// to. A run that finds a claimed file cuts those files back to the recorded
// lengths (a torn or unlogged reply of the killed run goes) and serves the
// claimed file on from the recorded position. Retiring the file ends the claim.
// In normal operation every output stays append-only.
//
// The records are not synced one by one. A checkpoint makes them count: the
// outputs synced, then a record that is its own checkpoint, then the journal
// synced. A run writes one when it claims a file (the outputs are as the runs
// before left them, synced), and one when it leaves a claim for a later run;
// before it retires a claim every output is synced. Every record carries the
// last checkpoint (JournalRecord.h), so that after a power cut a record whose
// bytes did not all reach the disk gives way to its checkpoint: the messages
// since are answered again, their lost replies with them.
#pragma once

#include <cstdint>
#include <string>

#include "run/RunState.h"

namespace orvatrix {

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
// waiting claim: its journal's record is a checkpoint and nothing was written
// after it. The outputs may then be handed over before it resumes.
bool ClaimIsClean(const RunState& state);

// Takes the server's lock; false when another run holds it.
bool LockServer(RunState& state);

// Claims the request file and writes the first record as a checkpoint, or, when
// resuming, cuts the outputs back to the record it trusts; then opens the file
// for reading at the position to serve from.
void OpenClaimedRequestFile(RunState& state);

// Records that everything before `position` is served and the outputs have their
// present lengths; `held` names the hold file of the request about to be served.
// An output the run holds open gives its length from what it wrote, so a record
// costs the host no more than its one write (and a stat of each hold file
// written since the checkpoint).
void WriteJournal(RunState& state, uint64_t position, bool held);

// Makes the last record a checkpoint: every change of the run synced
// (SyncChanges), then the record, naming itself as the checkpoint, then the
// journal.
void CheckpointJournal(RunState& state);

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
