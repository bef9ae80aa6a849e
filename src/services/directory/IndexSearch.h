// SPDX-License-Identifier: GPL-3.0-or-later
// The search of the INDEX files of all configured databases.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/directory/DirectoryReply.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Writes the subject line and the body of a search for `searchText`: the
// matching lines grouped by database, up to the size limit, or the notice that
// nothing matched. The result stays "OK".
void WriteIndexSearch(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                      const std::string& directoryName, const std::string& searchText);

}  // namespace orvatrix
