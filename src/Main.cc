// The program: its own options (--help, --version, --check), or else the
// arguments joined by single blanks are the command line of the run in the
// current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "platform/Host.h"
#include "run/CommandLineOptions.h"
#include "run/HandOver.h"
#include "run/RunServer.h"

namespace {

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The host of a check: the same as a run's, but the callbook file is the
// check's to report, not the host's.
orvatrix::Host CheckHost() {
  orvatrix::Host host;
  host.Now = orvatrix::SystemNow;
  host.FreeMemory = orvatrix::SystemFreeMemory;
  host.Environment = orvatrix::SystemEnvironment;
  host.Multiplex = orvatrix::NoCallbook();
  host.TheConsole = orvatrix::ProcessConsole();
  return host;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvatrix;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const ProgramCommand command = ParseProgramArguments(arguments);
  switch (command.Action) {
    case ProgramAction::Help:
      Print(stdout, HelpText());
      return 0;
    case ProgramAction::Version:
      Print(stdout, VersionText());
      return 0;
    case ProgramAction::Check: {
      Host host = CheckHost();
      const CheckReport report = CheckSetup(host, command.CommandLine);
      Print(stdout, FormatCheckReport(report));
      return CheckExitStatus(report);
    }
    case ProgramAction::UsageError:
      Print(stderr, UsageErrorText(command));
      return kExitUsage;
    case ProgramAction::HandOver: {
      Host host = SystemHost();
      return HandOver(command.HandOverFile, command.CommandLine, host);
    }
    case ProgramAction::Run:
      break;
  }
  Host host = SystemHost();
  return RunServer(command.CommandLine, host);
}
