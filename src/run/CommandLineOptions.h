// SPDX-License-Identifier: GPL-3.0-or-later
// The command line. A first argument that begins with "-" is one of the
// program's options; otherwise the arguments, joined by single blanks, are the
// run's command line, which names the server after "/X" (a BBS passes that or
// nothing). Anything else is refused rather than served as the default server.
#pragma once

#include <string>
#include <vector>

#include "state/ExitStatus.h"

namespace orvatrix {

enum class ProgramAction { Run, Help, Version, Check, HandOver, Release, UsageError };

struct ProgramCommand {
  ProgramAction Action = ProgramAction::Run;
  // The command line of the run, or of the server that the option is about:
  // "" or the arguments from the one that begins with "/", joined by blanks.
  std::string CommandLine;
  // The values that an option takes before the server name, in order; an
  // optional value that is not given is not there.
  std::vector<std::string> Values;
  // For a usage error: what is wrong.
  std::string Problem;
};

// Reads the program's arguments (without the program name).
ProgramCommand ParseProgramArguments(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();
// The lines shown for a usage error: the problem, then the usage.
std::string UsageErrorText(const ProgramCommand& command);

}  // namespace orvatrix
