// SPDX-License-Identifier: GPL-3.0-or-later
// Size limits by hierarchical address: the requester's return address against the
// entries of ORVAPART.CFG, read afresh for every request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr const char* kPartConfigFile = "ORVAPART.CFG";

struct SizeLimits {
  float SizeLimit = 0;
  float PartSize = 0;
  int Hold = 0;
};

// One line of ORVAPART.CFG as the look-up reads it, "KEY partsize [HOLD]
// [*factor]": where each of its values is read from. The views point into the
// line.
struct PartConfigLine {
  // A line that begins with ";" after its blanks: it never matches.
  bool Comment = false;
  // The text before the first blank, upper-cased; "" for a line without a
  // blank or one that begins with a blank, which matches every address.
  std::string Key;
  // The text the part size is read from: the line from its first blank on, all
  // of a line without one.
  std::string_view PartSizeText;
  // The text the size-limit factor is read from, after the first "*"; nothing
  // for a line without one.
  std::optional<std::string_view> FactorText;
};

PartConfigLine ReadPartConfigLine(std::string_view line);

// Whether a key applies to the return address: LOCAL to an address without
// "."; a key ending with "." wherever it stands in the address; any other key
// (the empty one too) at the address's end.
bool KeyMatchesAddress(std::string_view key, std::string_view address);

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
