// The program's own options. They begin with "--", which no BBS passes; any
// other command line is the run's, joined by single blanks, and keeps its
// meaning (the server name after "/X").
#pragma once

#include <string>
#include <vector>

#include "state/ExitStatus.h"

namespace orvatrix {

enum class ProgramAction { Run, Help, Version, Check, HandOver, UsageError };

struct ProgramCommand {
  ProgramAction Action = ProgramAction::Run;
  // The command line of the run, or of the server that --check checks.
  std::string CommandLine;
  // For --hand-over: the file the BBS imports.
  std::string HandOverFile;
  // For a usage error: what is wrong.
  std::string Problem;
};

// Reads the program's arguments (without the program name).
ProgramCommand ParseProgramArguments(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();
// The line shown for a usage error.
std::string UsageErrorText(const ProgramCommand& command);

}  // namespace orvatrix
