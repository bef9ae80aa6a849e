// The general error handling: a failure that its step does not absorb is shown on
// the console, recorded in ERROR.LOG of the current directory, and ends the run,
// which still retires the request file so that its messages are not served again.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

inline constexpr const char* kErrorLogFile = "ERROR.LOG";
// The start of each record's first line; the error number follows as number text.
inline constexpr const char* kErrorRecordStart = "*** Orvatrix *** Execution error #";

// The record that ERROR.LOG gains for a failure, lines ended by CR LF.
std::string ErrorRecord(const RunState& state, int number);

// Handles a failure with its error number and ends the run; returns the exit
// status of a run ended by the error handling.
int HandleRunError(RunState& state, int number);

// The name the request file is retired to: its name up to and including its first
// "." (all of it when it has none), then "OLD".
std::string RetiredName(const std::string& requestFile);

// The last step of every run that found a request file: removes the file retired
// by the previous run and renames the request file to its retired name. Every
// failure on the way is ignored and the next step runs.
void RetireRequestFile(RunState& state);

// Closes the request file and a reply destination left open, ignoring failures.
void CloseAllFiles(RunState& state);

}  // namespace orvatrix
