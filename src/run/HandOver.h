// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over: the one file the BBS imports and deletes.
//
// The BBS never reads the outputs while a run writes them. `orvatrix --hand-over
// FILE` takes, under the server's lock, the replies of NAME.OUT and each request
// log closed by its "/EX" line, and makes them appear as FILE at once and whole:
// they are renamed away from their own names ("taken", so the next run starts
// new files, logs with their header lines), copied to a hidden file beside FILE,
// and that file is renamed to FILE without replacing anything. FILE never
// changes after it appears. Held replies (<partsize>.OUT) are not handed over.
//
// A hidden journal beside the lock (".NAME.handover") is written once the copy
// is whole and before the rename, so that a hand-over killed at any moment and
// followed by another puts every message into FILE exactly once:
//   - taken files but no journal: the copy was not whole; it is made again;
//   - a journal and its copy still there: the rename is done now;
//   - a journal whose copy is gone (or linked to FILE): FILE has the bytes; the
//     taken files go.
#pragma once

#include <chrono>
#include <string>

#include "platform/Console.h"
#include "platform/Door.h"
#include "platform/RunError.h"
#include "run/RunState.h"

namespace orvatrix {

// The hidden names the hand-over keeps: the taken form of a source file, the
// copy beside FILE, and the journal.
std::string TakenFileName(const std::string& source);
std::string HandOverCopyName(const std::string& file);
std::string HandOverJournalName(const RunState& state);

// The steps a release of held replies shares with the hand-over: a line on the
// console ("orvatrix: " and the text), a sync that makes a rename into the
// file's directory last, a deletion of what may be gone already, and the
// server's lock, waiting up to `lockWait` for a run that holds it (false when
// the wait ran out).
void Say(Door& door, const std::string& text, ConsoleChannel channel);
// What they say when they cannot go on: a run holds the server ("another run
// is serving NAME; nothing DONE, try again later"), or the host failed
// ("cannot WORK now: WHY; STAYS", WHY a failure's file, message and number, or
// "out of memory").
std::string ServerBusyText(const RunState& state, const std::string& nothingDone);
std::string CannotNowText(const std::string& work, const std::string& why, const std::string& stays);
std::string HostFailureText(const RunError& failure);
void SyncDirectoryOf(Door& door, const std::string& file);
void DeleteIfPresent(Door& door, const std::string& name);
bool LockWaiting(RunState& state, std::chrono::milliseconds lockWait);

// Hands the server's outputs over as `file`, in the current directory, for the
// server that `commandLine` names. Waits up to `lockWait` for a run that holds
// the lock. Exit statuses: 0 handed over, nothing to hand over, or `file` still
// there (one line says so); 2 the setup file cannot be read; 3 a failure of the
// host (everything stays for the next hand-over); 4 a run holds the lock, or a
// killed run's claim waits for the next run to cut back what it wrote after its
// journal.
int HandOver(const std::string& file, const std::string& commandLine, Door& door,
             std::chrono::milliseconds lockWait = std::chrono::seconds(60));

}  // namespace orvatrix
