// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a text file that contain a search text, found by searching whole
// blocks: line boundaries are looked for only around a hit.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/Door.h"
#include "text/CaseBlindFinder.h"

namespace orvatrix {

// The INDEX file is read in blocks of this size.
inline constexpr size_t kIndexBlockSize = 1024 * 1024;
// An INDEX line is a file's name and its description. Of a line longer than
// this, which is no such line, only its first kIndexLineCap bytes are searched
// and passed on as the line, so that no line costs more memory than this.
inline constexpr size_t kIndexLineCap = 4 * kIndexBlockSize;

// What to do after a matching line: go on with the file or stop reading it.
enum class AfterMatch { GoOn, Stop };

// Calls `onMatch` with each line of the file (without its line end, as a line
// reader gives it) that contains the finder's needle, ASCII letters compared
// without regard to case; with an empty needle, each line that is not empty.
// A file that cannot be opened or read ends the scan quietly: the lines passed
// on before stay passed on. Failures of `onMatch` itself are not caught.
void ForEachMatchingLine(Door& door, std::string_view dosName, const CaseBlindFinder& finder,
                         const std::function<AfterMatch(std::string_view line)>& onMatch);

}  // namespace orvatrix
