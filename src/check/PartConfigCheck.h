// SPDX-License-Identifier: GPL-3.0-or-later
// The ORVAPART.CFG part of `orvatrix --check`: entries that can never match
// because an earlier entry matches every address they match, and where the
// replies of held requesters go.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// Whether every address that `laterKey` matches is matched by `earlierKey`.
bool KeyCovers(const std::string& earlierKey, const std::string& laterKey);

// Reads ORVAPART.CFG of the working directory; `setupLoaded` tells whether
// `state.Context.Setup` holds the setup's limits.
void CheckPartConfig(const RunState& state, bool setupLoaded, CheckReport& report);

}  // namespace orvatrix
