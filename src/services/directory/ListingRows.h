// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a directory listing: four cells of 20 characters to a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reply/ReplyWriter.h"
#include "services/directory/DirectoryReply.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Writes the sorted entries as rows of four 20-character cells, a full row cut to
// its first 79 characters and a last short row written whole. Every cell counts
// 20 towards the cut, which may thus fall inside a row: the row then continues
// in the next message. RunningSize starts at 120.
void WriteListingRows(const Request& request, ReplyWriter& writer, DirectoryCall& call,
                      const std::vector<std::string>& entries, std::string_view subjectTail);

}  // namespace orvatrix
