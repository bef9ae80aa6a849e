// SPDX-License-Identifier: GPL-3.0-or-later
// The program run as a process in a BBS directory, for tests that kill runs or
// run them beside a BBS that writes and imports at the same time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvatrix::testing {

std::string ReadHostFile(const std::filesystem::path& path);

// The text with every digit turned into "#", so that dates and times of runs
// compare equal; the calls and subjects that tell messages apart hold letters.
std::string WithoutDigits(std::string text);

// The messages of an import file by the call in their send line, in order; text
// after the last "/EX" line is filed under "<torn>".
std::map<std::string, std::vector<std::string>> MessagesByCall(const std::string& text);

// Request messages for the sample BBS (examples/demo), numbered from `first`:
// each from its own call of letters, the subjects cycling through ten kinds of
// request; with `someHeld` every seventh comes from an address ORVAPART.CFG can
// hold by ("HOLD.").
std::string RequestMessages(int first, int count, bool someHeld);

// Starts the program in `dir` with the arguments, its output to /dev/null (or
// both its outputs to `errors` when given), without a callbook. `uid`, when not -1, is the user
// it runs as.
pid_t StartProgram(const std::filesystem::path& dir, const std::vector<std::string>& arguments = {},
                   const std::filesystem::path* errors = nullptr, uid_t uid = static_cast<uid_t>(-1));

// Whether the program can be run as `uid` here (the build may lie in a
// directory that user cannot enter, such as /root).
bool ProgramRunsAs(uid_t uid);

// Waits for the process; its wait status.
int WaitFor(pid_t pid);

}  // namespace orvatrix::testing
