// The ORVACONF.CFG part of `orvatrix --check`: the file read line by line the
// way the setup loader reads it, and the directories it names.
#pragma once

#include <string_view>

#include "check/CheckReport.h"
#include "state/RunState.h"

namespace orvatrix {

// The strict record layout "n~ NAME ~ PATH ~ Description": a "~" and one blank,
// a name without blanks, " ~ ", a path without blanks, " ~ ", the description.
bool FollowsRecordLayout(std::string_view record);

// Why the loader refuses a record, or "" when it accepts it.
std::string RecordRefusal(std::string_view record);

// Loads the setup into `state` as a run does and reports, with their line
// numbers, what keeps a run from loading it and what a run would read otherwise
// than the sysop may expect. Returns whether the setup loaded.
bool CheckSetupFile(RunState& state, CheckReport& report);

// What a loaded setup names: the server directory, and each database's name,
// directory and INDEX file. Returns whether the server directory exists.
bool CheckLoadedSetup(const RunState& state, CheckReport& report);

}  // namespace orvatrix
