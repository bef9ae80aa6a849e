// What --check says about the loop with the BBS: whether a run is serving now,
// whether this user may run the server here, and whether every file and
// directory that a run or a hand-over writes can be written (the hand-over
// file's directory when ORVATRIX_HAND_OVER names it, as orvatrix@.service does).
#pragma once

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// Whether a run of the server holds its lock now: a claimed file is then that
// run's, not a killed run's.
bool ARunIsServing(const RunState& state);

// The findings about the loop. `loaded`: the setup was read, so the logs'
// directory is known.
void CheckTheLoop(const RunState& state, bool loaded, CheckReport& report);

}  // namespace orvatrix
