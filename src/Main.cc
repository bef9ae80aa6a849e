// SPDX-License-Identifier: GPL-3.0-or-later
// The program: its own options (--help, --version, --check, --hand-over,
// --release), or else the arguments joined by single blanks are the command
// line of the run in the current directory. A command line that is neither is
// refused with status 64.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "platform/HostDoor.h"
#include "run/CommandLineOptions.h"
#include "run/HandOver.h"
#include "run/Release.h"
#include "run/RunServer.h"

namespace {

// Writes the whole text; false when it did not all reach its file (a full
// disk, a closed pipe), which then is said on standard error.
bool Print(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (written && std::fflush(stream) == 0 && !std::ferror(stream)) return true;
  const int error = errno;
  std::fprintf(stderr, "orvatrix: write error: %s\n", std::strerror(error));
  return false;
}

// The status of an option whose whole job is its text.
int PrintedStatus(const std::string& text, int status) {
  return Print(stdout, text) ? status : orvatrix::kExitOutputFailed;
}

// The host of a run: the callbook file that ORVATRIX_CALLBOOK names, when it
// does; one that cannot be read leaves a warning on standard error.
void UseCallbookOfEnvironment(orvatrix::HostDoor& door) {
  const std::optional<std::string> callbook = door.Environment(orvatrix::kCallbookVariable);
  if (!callbook || callbook->empty()) return;
  if (const std::string warning = door.UseCallbookFile(*callbook); !warning.empty()) {
    Print(stderr, "orvatrix: " + warning + "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvatrix;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const ProgramCommand command = ParseProgramArguments(arguments);
  switch (command.Action) {
    case ProgramAction::Help:
      return PrintedStatus(HelpText(), kExitRegular);
    case ProgramAction::Version:
      return PrintedStatus(VersionText(), kExitRegular);
    case ProgramAction::Check: {
      // The check reports the callbook file itself.
      HostDoor door;
      const CheckReport report = CheckSetup(door, command.CommandLine);
      return PrintedStatus(FormatCheckReport(report), CheckExitStatus(report));
    }
    case ProgramAction::UsageError:
      Print(stderr, UsageErrorText(command));
      return kExitUsage;
    case ProgramAction::HandOver: {
      HostDoor door;
      return HandOver(command.Values[0], command.CommandLine, door);
    }
    case ProgramAction::Release: {
      HostDoor door;
      return Release(command.Values.empty() ? "" : command.Values[0], command.CommandLine, door);
    }
    case ProgramAction::Run:
      break;
  }
  HostDoor door;
  UseCallbookOfEnvironment(door);
  return RunServer(command.CommandLine, door);
}
