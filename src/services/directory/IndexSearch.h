// The search of the INDEX files of all configured databases.
#pragma once

#include <string>

#include "services/directory/DirectoryReply.h"
#include "state/RunState.h"

namespace orvatrix {

// Writes the subject line and the body of a search for `searchText`: the
// matching lines grouped by database, up to the size limit, or the notice that
// nothing matched. The result stays "OK".
void WriteIndexSearch(RunState& state, DirectoryCall& call, const std::string& directoryName,
                      const std::string& searchText);

}  // namespace orvatrix
