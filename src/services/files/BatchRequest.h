// SPDX-License-Identifier: GPL-3.0-or-later
// Batch requests: up to 25 files asked for by the lines of one message's body.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// A batch request asks for the files its body names.
struct BatchRequestArguments {};

// Answers every request line of the body (the first body line, then the body
// lines) with a file request of its own. The outcome is "Batch request " once a
// line was answered, "No requests found >" when the message holds none, else
// "OK".
Outcome AnswerBatchRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                           const BatchRequestArguments& arguments);

}  // namespace orvatrix
