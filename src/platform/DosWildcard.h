// SPDX-License-Identifier: GPL-3.0-or-later
// DOS wildcard matching, extended to long names: name and pattern are split at
// their last "."; "*" matches the rest of its part, "?" one character (or none at
// the end of a part); case is ignored; "*.*" matches every name, names without
// "." included, while a pattern without "." matches only names without ".".
#pragma once

#include <string_view>

namespace orvatrix {

bool MatchesDosPattern(std::string_view name, std::string_view pattern);

bool HasWildcard(std::string_view text);

}  // namespace orvatrix
