// The fixed limits of a run that more than one part of the system must agree on.
#pragma once

#include <cstddef>

namespace orvatrix {

// Room for the configured databases: positions 1 to 50 are loaded, position 0 is
// never used, and the empty entry at DatabaseEnd may sit at 51.
inline constexpr int kMaxDatabases = 50;

// A line of the request file is judged by, and kept to, its first 64 KB: no BBS
// writes longer lines, and a longer one must not cost memory that grows with it.
inline constexpr size_t kRequestLineLimit = 64 * 1024;

}  // namespace orvatrix
