// SPDX-License-Identifier: GPL-3.0-or-later
// The scan of the subject database: the subject list of all entries, or the
// first entry that matches a request number. An entry is a marker line (one
// that begins with "Subject:" exactly) and the lines after it up to the next
// marker line; lines before the first marker line belong to no entry.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/database/SubjectReply.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

enum class ScanKind { SubjectList, EntrySearch };

// Adds the subject list (each marker line from its colon on, then an empty line)
// or the first entry that matches `number` to the reply, applying the size rule
// as it goes, and gives the found count. A database file that cannot be opened
// or read ends the scan where it fails, with what was gathered.
float ScanSubjectDatabase(const RunContext& context, const Request& request, const std::string& fileName, ScanKind kind,
                          const std::string& number, SubjectReply& reply);

}  // namespace orvatrix
