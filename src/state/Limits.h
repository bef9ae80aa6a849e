// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed limits of a run that more than one part of the system must agree on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvatrix {

// Room for the configured databases: positions 1 to 50 are loaded, position 0 is
// never used, and the empty entry at DatabaseEnd may sit at 51.
inline constexpr int kMaxDatabases = 50;

// The floors of the setup's default limits: a size limit of 500 or less, or a
// part size of 100 or less, is raised to them. The size limit that a requester
// gets has the same floor; a part size from ORVAPART.CFG has none.
inline constexpr float kSizeLimitFloor = 500;
inline constexpr float kPartSizeFloor = 100;

// A run does not start serving with less free memory than this, in bytes.
inline constexpr uint64_t kMinimumFreeMemory = 10000;

// A line of the request file is judged by, and kept to, its first 64 KB: no BBS
// writes longer lines, and a longer one must not cost memory that grows with it.
inline constexpr size_t kRequestLineLimit = 64 * 1024;

}  // namespace orvatrix
