// SPDX-License-Identifier: GPL-3.0-or-later
// A tagline file whose counter line this user cannot rewrite: the rotation then
// stands still and every reply gets the same tagline, which the run says on
// standard error and the setup check warns of.
#pragma once

#include <string>

#include "state/RunContext.h"

namespace orvatrix {

// What to say of ROTATE.TRL in the server directory: "" when there is none or
// this user may rewrite it.
std::string TaglineCounterWarning(const RunContext& context);

// The run's line on standard error: "orvatrix: FILE: " and the warning; "" when
// there is none.
std::string TaglineCounterWarningLine(const RunContext& context);

}  // namespace orvatrix
