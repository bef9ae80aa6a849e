// SPDX-License-Identifier: GPL-3.0-or-later
// The input log INPUT.TXT and the request log ORVA.LOG, both written as BBS
// messages to the BBS's own call, and the status line on row 24 of the console.
#pragma once

#include <string>

#include "run/RunState.h"

namespace orvatrix {

// The logs' names in the server directory.
inline constexpr const char* kInputLogName = "INPUT.TXT";
inline constexpr const char* kRequestLogName = "ORVA.LOG";

// Sets InputLogFile and RequestLogFile: the two logs in Setup.ServerDir.
void NameLogs(RunState& state);

// Names the two logs (NameLogs) and creates each with its three
// header lines when no file of that name exists (or an empty one, left by a run
// killed while it created the log); zero bytes that a power cut left at the end
// of a log go first. Called under the server's lock.
void OpenLogs(RunState& state);

// The logs are BBS messages: a log imported by the BBS must end with its "/EX"
// line, or the BBS drops it and the messages imported after it. A run that ends
// regularly closes each log left in place; an entry for a log that is closed
// opens it again with a fresh set of header lines, so every import is whole.

// Whether the log's last line is the end line "/EX": the log is then a whole
// message the BBS may take.
bool LogIsClosed(Door& door, const std::string& name);

// Appends "/EX" to each log that exists and does not already end with it.
void CloseLogs(RunState& state);

// Builds LogLine from the current request, appends it and the separator line to
// the request log, and shows it on the status line.
void RecordRequest(RunState& state);

// Appends LogLine and the separator to the request log and shows the status line
// for it; the memory abort uses this with a LogLine of its own.
void AppendLogLineAndShow(RunState& state);

void ShowStatusBegun(RunState& state);
void ShowStatusEnded(RunState& state);

}  // namespace orvatrix
