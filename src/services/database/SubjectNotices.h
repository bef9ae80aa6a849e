// SPDX-License-Identifier: GPL-3.0-or-later
// The two notices of the subject search, each a whole reply message up to its
// trailer: nothing matched, or the answer is too large for the requester.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Nothing matched `kind` and `number` in the database `databaseName`. Ends with
// an empty line.
std::string NotFoundNotice(const RunContext& context, const Request& request, const std::string& databaseName,
                           const std::string& kind, const std::string& number);

// The reply would pass Request.SizeLimit. Ends with an empty line.
std::string TooLargeNotice(const RunContext& context, const Request& request);

}  // namespace orvatrix
