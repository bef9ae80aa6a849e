// SPDX-License-Identifier: GPL-3.0-or-later
// The database list reply and its invalid-directory variant.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/directory/DirectoryReply.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// One row of the list: the name upper-cased, padded or cut to 9 characters, a
// blank, and the description, which thus always starts in column 11.
std::string DatabaseRow(const DatabaseEntry& entry);

// "Accepted > " + subject, the greeting and the list of the configured databases.
void WriteDatabaseList(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call);

// "Invalid directory > " + subject, the apology and the same list.
void WriteInvalidDirectory(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call);

}  // namespace orvatrix
