// The ORVAPART.CFG part of `orvatrix --check`: entries that can never match
// because an earlier entry matches every address they match, and where the
// replies of held requesters go.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// The key of an ORVAPART.CFG line as the size-limit look-up takes it: the text
// before the first blank, upper-cased; "" for a line without a blank or one
// that begins with a blank.
std::string PartConfigKey(const std::string& line);

// Whether every address that `laterKey` matches is matched by `earlierKey`.
bool KeyCovers(const std::string& earlierKey, const std::string& laterKey);

// Reads ORVAPART.CFG of the working directory; `setupLoaded` tells whether
// `state.Context.Setup` holds the setup's limits.
void CheckPartConfig(const RunState& state, bool setupLoaded, CheckReport& report);

}  // namespace orvatrix
