// The directory service: the database list, the listing of one database's
// directory, and the search of the databases' INDEX files.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// Answers a directory request (W...) or, with `search`, an INDEX/FIND search;
// returns the result text: "OK", "Invalid directory ", "None found " or
// "Substituted ".
std::string AnswerDirectoryRequest(RunState& state, const std::string& directoryName, const std::string& criteria,
                                   bool search);

}  // namespace orvatrix
