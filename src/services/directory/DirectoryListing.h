// SPDX-License-Identifier: GPL-3.0-or-later
// The directory listing of one database: its files in four sorted columns with
// their sizes, the INDEX file in place of a listing that is too long, or the
// notice that nothing matched.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/directory/DirectoryReply.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Writes the subject line and the body of the listing of `database` for the
// criteria; leaves the result "OK", "None found " or "Substituted ".
void WriteDirectoryListing(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                           const DatabaseEntry& database, const std::string& directoryName,
                           const std::string& criteria);

}  // namespace orvatrix
