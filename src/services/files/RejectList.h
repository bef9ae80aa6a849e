// SPDX-License-Identifier: GPL-3.0-or-later
// The name endings that are never sent: the sysop's reject list ORVATRIX.REJ in
// the server directory, or the built-in ExcludedEndings when there is no list.
#pragma once

#include <optional>
#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr const char* kRejectListFile = "ORVATRIX.REJ";

// The entry that the file name, upper-cased, ends with. An existing reject list
// alone decides (an empty one lets every name pass); its lines count without
// their leading and trailing blanks, upper-cased, empty ones skipped. Without a
// list the ExcludedEndings decide. Nothing when no entry matches.
std::optional<std::string> MatchedRejectEntry(const RunContext& context, const std::string& fileName);

}  // namespace orvatrix
