// Batch requests: up to 25 files asked for by the lines of one message's body.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// What a batch request asks for: the first line of its body, which the request
// reader has read; the rest of the body is still unread.
struct BatchRequestArguments {
  std::string FirstBodyLine;
};

// Reads the rest of the batch message from the request file (positioned after
// the first body line) up to its end line, then answers every request line with
// a file request of its own. The outcome is "Batch request " once a line was
// answered, "No requests found >" when the message holds none, else "OK".
std::string AnswerBatchRequest(RunState& state, const BatchRequestArguments& arguments);

}  // namespace orvatrix
