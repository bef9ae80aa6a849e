// SPDX-License-Identifier: GPL-3.0-or-later
// A lettered series: a requested file whose name ends in "A" brings the files of
// the same name ending in "B", "C" and so on, each in a reply of its own, for as
// long as the next one exists (at most 25 follow-on files, up to "Z").
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/files/FileRequestCall.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr int kMaxFollowOnFiles = 25;

// Whether a file request starts a series: the file name holds "." and ends in "A"
// or "a", and the subject is neither empty nor exactly "BATCH", so that the items
// of a plain batch never start one. Information requests never do.
bool StartsLetteredSeries(const Request& request, const std::string& fileName, bool information);

// The name of follow-on file k (1 to 25): the name without its last character,
// then the letter with the code 65 + k.
std::string FollowOnName(const std::string& fileName, int k);

// Sends the follow-on files after the first reply of the series, to the same
// destination, with the first reply's Signature and TrailerAllowance. A
// follow-on file is not held to the size limit or the reject list, but to the
// same safe forms as the requested file: the series ends at the first name that
// is not an ordinary file inside the directory. Each follow-on file shows its
// status line on the console.
void SendFollowOnFiles(const RunContext& context, const Request& request, ReplyWriter& writer, FileRequestCall& call);

}  // namespace orvatrix
