// SPDX-License-Identifier: GPL-3.0-or-later
// The reply to a message that no service accepts.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// A request that no service accepts carries nothing beyond the Request.
struct UnrecognizedRequestArguments {};

// Appends the not-recognised reply to the output file (never the hold file), with
// the advice of ServerName.ERR or the default advice; the outcome is
// "Not recognized ".
Outcome AnswerUnrecognizedRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                                  const UnrecognizedRequestArguments& arguments);

}  // namespace orvatrix
