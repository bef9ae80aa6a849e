// SPDX-License-Identifier: GPL-3.0-or-later
// The general error handling: a failure that its step does not absorb is shown on
// the console, recorded in ERROR.LOG of the current directory, and ends the run,
// which still retires the request file so that its messages are not served again.
//
// A failure that comes from the state of the host rather than from a message (a
// permission, a read-only or full disk, a missing directory, a directory where a
// file must be, an I/O error, too many open files) retires nothing: the claim
// and its journal keep every unanswered message for the next run, which cuts the
// interrupted reply back and serves them first. So that one message cannot stop
// a server for ever, the third run in a row that fails at the same message
// retires the file as any other failure does. Before the server's lock is held
// nothing is renamed at all.
#pragma once

#include <string>

#include "platform/RunError.h"
#include "run/RunState.h"

namespace orvatrix {

inline constexpr const char* kErrorLogFile = "ERROR.LOG";
// The start of each record's first line; the error number follows as number text.
inline constexpr const char* kErrorRecordStart = "*** Orvatrix *** Execution error #";

// The record that ERROR.LOG gains for a failure, lines ended by CR LF; its file
// is the one the failure is about.
std::string ErrorRecord(const RunState& state, const RunError& failure);

// Whether a failure of this number comes from the state of the host.
bool IsHostFailure(int number);

// Handles a failure and ends the run; returns the run's exit status: 1 when the
// request file was retired, 3 when the requests are kept for the next run.
int HandleRunError(RunState& state, const RunError& failure);

// The name the request file is retired to: its name up to and including its first
// "." (all of it when it has none), then "OLD".
std::string RetiredName(const std::string& requestFile);

// The last step of every run that found a request file: makes what the run
// wrote durable (SyncChanges), removes the file retired by the previous run and
// renames the request file to its retired name. When what the run wrote cannot
// be synced nothing is retired: the claim stays for the next run. Every other
// failure on the way is ignored and the next step runs.
void RetireRequestFile(RunState& state);

// Closes the request file and a reply destination or request log left open,
// ignoring failures.
void CloseAllFiles(RunState& state);

}  // namespace orvatrix
