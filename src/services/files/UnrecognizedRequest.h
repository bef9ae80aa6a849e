// The reply to a message that no service accepts.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// A request that no service accepts carries nothing beyond the Request.
struct UnrecognizedRequestArguments {};

// Appends the not-recognised reply to the output file (never the hold file), with
// the advice of ServerName.ERR or the default advice; the outcome is
// "Not recognized ".
std::string AnswerUnrecognizedRequest(RunState& state, const UnrecognizedRequestArguments& arguments);

}  // namespace orvatrix
