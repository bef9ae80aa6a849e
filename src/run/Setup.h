// The setup file ORVACONF.CFG: the server's names, default limits, its own
// directory and the list of databases.
#pragma once

#include <string_view>

#include "state/RunState.h"

namespace orvatrix {

inline constexpr const char* kSetupFile = "ORVACONF.CFG";
inline constexpr const char* kSetupFailureMessage =
    "*** Orvatrix ERROR *** Can't find setup file, have you run Orvaconf.EXE ? ";

// Cuts one database record "text~ Name ~ Path ~ Description" into its fields;
// false when the record lacks the blank that ends its name or its path or stops
// before its description begins.
bool ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry);

// Reads ORVACONF.CFG of the current directory into Setup, Databases and
// DatabaseEnd. At most 50 records are loaded; further ones are not read. False
// when the file is missing, unreadable or too short.
bool LoadSetup(RunState& state);

}  // namespace orvatrix
