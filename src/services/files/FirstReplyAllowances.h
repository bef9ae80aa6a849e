// SPDX-License-Identifier: GPL-3.0-or-later
// The TrailerAllowances that an earlier reply to the same request may have
// been cut with. The allowance counts the Signature, and a Signature carries
// the tagline that ROTATE.TRL gave its reply: a reply sent before may have
// carried any of them, and a reply of chosen parts of it must know whether
// that moves its cut (TextReplyCut.h).
#pragma once

#include <string>
#include <vector>

#include "state/RunContext.h"

namespace orvatrix {

// One allowance for each length of Signature that a file reply can have with
// the server's files as they stand: the RequestTrailer `requestTrailer` and
// ORVATRIX.TRL as they are, and each tagline that ROTATE.TRL can give whatever
// its counter (none when it gives none). Each length once, in increasing order.
std::vector<float> PossibleTrailerAllowances(const RunContext& context, const std::string& requestTrailer);

}  // namespace orvatrix
