// SPDX-License-Identifier: GPL-3.0-or-later
// The line that follows a failure the sysop must mend, on standard error: the
// file (and the line of a setup file) it is about, and the check that says more.
// The messages a run shows before it stay as they are; this line adds the place.
#pragma once

#include <string>

#include "platform/RunError.h"
#include "run/RunState.h"
#include "run/Setup.h"

namespace orvatrix {

// The command line of the program with `option` for this server: "orvatrix
// --check", with "/XNAME" when the run serves another server than REQFIL,
// quoted for a POSIX shell when the name holds a blank or another character the
// shell would take.
std::string CommandForServer(const RunState& state, const std::string& option);

// The command that checks this server: CommandForServer with "--check".
std::string CheckCommand(const RunState& state);

// "orvatrix: ORVACONF.CFG:16: the file ends before database record 3 of 3; for
// what to fix, run: orvatrix --check".
std::string SetupFailureAdvice(const RunState& state, const SetupLoad& load);

// "orvatrix: SRV\ORVA.LOG: error 76 (Path not found) ended the run; for what to
// fix, run: orvatrix --check". With `kept`: "... stopped the run; the requests
// are kept for the next run; for what ...". The file is the one the failure is
// about.
std::string RunErrorAdvice(const RunState& state, const RunError& failure, bool kept = false);

// "orvatrix: SRV/orva.log: Read-only file system": the host's own reason for a
// failure on a file, by its host path; "" when the host gave none.
std::string HostReasonLine(const RunError& failure);

}  // namespace orvatrix
