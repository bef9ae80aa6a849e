// SPDX-License-Identifier: GPL-3.0-or-later
// `orvatrix --check [/XNAME]`: reads ORVACONF.CFG, ORVAPART.CFG and the server
// directory the way a run of that server would, writes and renames nothing, and
// reports what it found, each finding on its own line with its file and line.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "platform/Door.h"
#include "state/ExitStatus.h"

namespace orvatrix {

// The check of the server that `commandLine` names, in the working directory.
// Takes the environment and the free memory from `door`.
CheckReport CheckSetup(Door& door, const std::string& commandLine);

int CheckExitStatus(const CheckReport& report);

}  // namespace orvatrix
