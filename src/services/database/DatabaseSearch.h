// The subject database search of a database server: subject lists, the list of
// the server directory's databases, and the entry for a number.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// The subject database whose presence makes a database server:
// Setup.ServerDir + RequestFile less its last three characters + ".DAT".
std::string DatabaseFileName(const RunState& state);

// Answers one request from the server's .DAT file with one reply assembled in
// memory and appended to the output file in one write; `result` is "OK".
void DatabaseSearch(RunState& state, const std::string& kind, const std::string& number, std::string& result);

}  // namespace orvatrix
