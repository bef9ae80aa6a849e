// SPDX-License-Identifier: GPL-3.0-or-later
// The ROTATE.TRL part of `orvatrix --check`: which taglines the rotation reaches,
// worked out from the file without rewriting its counter.
#pragma once

#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "run/RunState.h"

namespace orvatrix {

// Where the rotation goes, reply after reply, from the present counter.
struct TaglineRotation {
  // The line whose tagline the next reply gets; 0 for an empty tagline.
  size_t NextLine = 0;
  // The lines whose taglines replies ever get, in line order; 0 for an empty one.
  std::vector<size_t> ReachedLines;
  // Whether the counter comes to a value whose successor does not fit the
  // counter line, so that from then on every reply gets the same tagline.
  bool Stalls = false;
  // Whether that happens before the counter ever moves.
  bool NeverAdvances = false;
  // The counter that does not fit, and the line every reply gets from then on.
  float CounterWithoutRoom = 0;
  size_t StallLine = 0;
};

// Follows the rotation the way the reply writer advances it: `counterLine` is
// line 1, `taglineNotEmpty` tells for lines 2, 3, ... whether they hold text.
// Needs at least one line after the counter line.
TaglineRotation FollowTaglineRotation(const std::string& counterLine, const std::vector<bool>& taglineNotEmpty);

// Reports a counter line too short for the counters it must hold, with the
// taglines it therefore never reaches; otherwise notes the next tagline.
// `fileName` names the file in the findings.
void CheckTaglineRotation(const std::string& counterLine, const std::vector<bool>& taglineNotEmpty,
                          const std::string& fileName, CheckReport& report);

// Reads Setup.ServerDir + ROTATE.TRL and checks its rotation, and that this
// user may rewrite its counter; writes nothing.
void CheckTaglineFile(const RunState& state, CheckReport& report);

}  // namespace orvatrix
