// SPDX-License-Identifier: GPL-3.0-or-later
// The ORVACONF.CFG part of `orvatrix --check`: the file read line by line the
// way the setup loader reads it, and the directories it names.
#pragma once

#include <string_view>

#include "check/CheckReport.h"
#include "run/RunState.h"
#include "run/Setup.h"

namespace orvatrix {

// Whether a loaded record follows the strict layout "n~ NAME ~ PATH ~
// Description", told from where the loader found its fields: a "~" and one
// blank, a name without blanks, " ~ ", a path without blanks, " ~ ", the
// description.
bool FollowsRecordLayout(std::string_view record, const RecordFields& at);

// What a number of a setup line counts: bytes, where "1.500" groups digits as
// "1,500" does, or anything else (a count, a factor), where its "." is a point.
enum class NumberKind { Bytes, Plain };

// When a person reads the number of a setup line otherwise than a run does
// (digits grouped as in "30,000", a decimal comma as in "1,5", a unit as in
// "20k"): "is read as 30, not 30000"; "" when both read the same.
std::string NumberMisreading(std::string_view text, NumberKind kind);

// Loads the setup into `state` as a run does and reports, with their line
// numbers, why a run refuses it, or what a run reads otherwise than the sysop
// wrote (a problem when a name, a path, a number or the server directory
// changes) and the values it then uses. Returns whether the setup loaded.
bool CheckSetupFile(RunState& state, CheckReport& report);

// What a loaded setup names: the server directory, and each database's name,
// directory and INDEX file. Returns whether the server directory exists.
bool CheckLoadedSetup(const RunState& state, CheckReport& report);

}  // namespace orvatrix
