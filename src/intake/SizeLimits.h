// Size limits by hierarchical address: the requester's return address against the
// entries of ORVAPART.CFG, read afresh for every request.
#pragma once

#include <string>

#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr const char* kPartConfigFile = "ORVAPART.CFG";

struct SizeLimits {
  float SizeLimit = 0;
  float PartSize = 0;
  int Hold = 0;
};

// Whether an ORVAPART.CFG line applies to the return address; when it does, the
// part size, hold flag and size-limit factor of the line are set in `limits`
// (from `setupSizeLimit`). Comment lines never match.
bool MatchSizeLimitLine(const std::string& line, const std::string& returnAddress, float setupSizeLimit,
                        SizeLimits& limits);

// The floors that apply after the look-up. A part size below 1 (negative, a
// fraction, or none) becomes the setup's, so that no reply is cut before every
// line.
void ApplySizeLimitFloors(SizeLimits& limits, const SetupValues& setup);

// Sets Request.SizeLimit, Request.PartSize and Request.Hold for the current
// requester.
void ApplySizeLimits(const RunContext& context, Request& request);

}  // namespace orvatrix
