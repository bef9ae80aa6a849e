// The line that follows a failure the sysop must mend, on standard error: the
// file (and the line of a setup file) it is about, and the check that says more.
// The messages a run shows before it stay as they are; this line adds the place.
#pragma once

#include <string>

#include "run/Setup.h"
#include "state/RunState.h"

namespace orvatrix {

// The command that checks this server: "orvatrix --check", with "/XNAME" when
// the run serves another server than REQFIL, quoted for a POSIX shell when the
// name holds a blank or another character the shell would take.
std::string CheckCommand(const RunState& state);

// "orvatrix: ORVACONF.CFG:16: the file ends before database record 3 of 3; for
// what to fix, run: orvatrix --check".
std::string SetupFailureAdvice(const RunState& state, const SetupLoad& load);

// "orvatrix: SRV\ORVA.LOG: error 76 (Path not found) ended the run; for what to
// fix, run: orvatrix --check". With `kept`: "... stopped the run; the requests
// are kept for the next run; for what ...".
std::string RunErrorAdvice(const RunState& state, int number, bool kept = false);

}  // namespace orvatrix
