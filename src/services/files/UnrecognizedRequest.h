// The reply to a message that no service accepts.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// Appends the not-recognised reply to the output file (never the hold file), with
// the advice of ServerName.ERR or the default advice; `result` becomes
// "Not recognized ".
void AnswerUnrecognizedRequest(RunState& state, std::string& result);

}  // namespace orvatrix
