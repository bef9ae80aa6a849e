// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver: one run serves one request file from start to end.
#pragma once

#include <string>

#include "platform/Door.h"
#include "run/RunState.h"
#include "state/ExitStatus.h"

namespace orvatrix {

// Works out ServerName, RequestFile and OutputFile from the command line: the
// whole line upper-cased; after the first "/" one character is passed over and
// the rest names the server; without "/" the server is REQFIL.
void NameFilesFromCommandLine(RunState& state, const std::string& commandLine);

// What refuses a run, hand-over or release started as root in a working
// directory of another user, with `command` as the user is to run it (the
// text of the line after "orvatrix: "); "" when it may go on.
std::string WrongUserRefusal(Door& door, const std::string& command = "orvatrix");

// Performs the whole run in the current directory and returns its exit status.
int RunServer(const std::string& commandLine, Door& door);

}  // namespace orvatrix
