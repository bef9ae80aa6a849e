// Batch requests: up to 25 files asked for by the lines of one message's body.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// Reads the rest of the batch message from the request file (positioned after
// `firstBodyLine`) up to its end line, then answers every request line with a
// file request of its own. `result` becomes "Batch request " once a line was
// answered, "No requests found >" when the message holds none.
void AnswerBatchRequest(RunState& state, const std::string& firstBodyLine, std::string& result);

}  // namespace orvatrix
