// SPDX-License-Identifier: GPL-3.0-or-later
// What waits in the working directory for the BBS, the sysop or the next
// hand-over or release: replies not yet handed over, hold files (how many
// messages, to whom, the last when), replies and logs that a hand-over or a
// release took and did not finish with, and the records of ERROR.LOG.
#pragma once

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// `loaded`: the setup was read, so the logs' names are known.
void CheckWaitingOutputs(const RunState& state, bool loaded, CheckReport& report);

}  // namespace orvatrix
