// SPDX-License-Identifier: GPL-3.0-or-later
// What --check says about the loop with the BBS: whether a run is serving now,
// and whether every file and directory that a run or a hand-over writes can be
// written (the hand-over file's directory when ORVATRIX_HAND_OVER names it, as
// orvatrix@.service does, and FBB's mail directory when FBB runs this server
// through orvatrix-fbb-server).
#pragma once

#include <optional>
#include <string>

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// Whether a run of the server holds its lock now: a claimed file is then that
// run's, not a killed run's.
bool ARunIsServing(const RunState& state);

// The mail file that orvatrix-fbb-server hands the replies over as, when FBB
// runs it: FBB_MAIL_IN of the environment (the script's variable), else, when
// FBB's configuration (the file FBBCONF names, as for FBB itself, or
// /etc/ax25/fbb/fbb.conf) declares a server run by the script, its "import"
// entry (the script's default when there is none). Nothing when neither says so.
std::optional<std::string> FbbServerCallMailFile(Door& door);

// The findings about the loop. `serverDirectory`: the setup was read and names
// a server directory that exists, so the logs there are known.
void CheckTheLoop(const RunState& state, bool serverDirectory, CheckReport& report);

}  // namespace orvatrix
