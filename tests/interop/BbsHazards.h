// SPDX-License-Identifier: GPL-3.0-or-later
// What LinFBB's import does otherwise than an import file says, from its measured
// limits (README.md, "What your BBS does with long lines and subjects"): the integration test's report names these hazards
// beside every message that the BBS did not store as intended.
#pragma once

#include <string>
#include <vector>

#include "ImportMessages.h"

namespace orvatrix::interop {

// One text per hazard, naming the field or body line; empty when the BBS should
// store the message exactly.
std::vector<std::string> ImportHazards(const ImportMessage& message);

}  // namespace orvatrix::interop
