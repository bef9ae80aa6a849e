// SPDX-License-Identifier: GPL-3.0-or-later
// The checks a file or information request must pass, in their order, and the
// reply that refuses it.
#pragma once

#include <cstdint>
#include <string>

#include "reply/ReplyWriter.h"
#include "services/files/FileRequestCall.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr const char* kInformationFile = "ORVATRIX.REP";
// The outcome the request log shows for a file that is there but cannot be
// read; the requester is told it is not available, as for a missing one.
inline constexpr const char* kUnreadableOutcome = "File unreadable ";

// Runs the checks in order, the first that fails ending them: the database by
// name (case aside), the RequestTrailer measured (and created when missing),
// wildcards, existence, the open, the size, the name endings. Fills the call as
// far as the checks got. True when every check passed; the file is then open in
// call.File, and call.Counter holds TrailerAllowance and EstimatedParts.
//
// Existence follows the safe forms of SafeFileName.h: a name that is not
// requestable, or whose path is not an ordinary file (a directory, a device, a
// FIFO, nothing at all), is not found, and nothing else is opened. An ordinary
// file that this user may not open is not found either, and marked Unreadable.
bool PassesFileChecks(const RunContext& context, const Request& request, ReplyWriter& writer, FileRequestCall& call);

// The size check: false, with ReasonCode B and the size text, when `bytes` are
// more than the requester's size limit. A request that mends an earlier reply
// is not held to it by the file's length in the checks, but by what it sends.
bool PassesSizeLimit(const Request& request, FileRequestCall& call, uint64_t bytes);
bool WithinSizeLimit(const Request& request, uint64_t bytes);

// Writes the subject line and the body of the rejection (the header line is
// already written) and ends the reply; gives the outcome text of the call's
// reason. The requested file is closed first.
std::string WriteRejection(const RunContext& context, const Request& request, ReplyWriter& writer,
                           FileRequestCall& call);

// The same, after whatever was written of the reply since its header line,
// the header line included, has been dropped and the header line written anew.
std::string WriteRejectionAnew(const RunContext& context, const Request& request, ReplyWriter& writer,
                               FileRequestCall& call);

}  // namespace orvatrix
