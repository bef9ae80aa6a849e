// The program: its own options (--help, --version, --check), or else the
// arguments joined by single blanks are the command line of the run in the
// current directory. A command line that is neither is refused with status 64.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "platform/Host.h"
#include "run/CommandLineOptions.h"
#include "run/HandOver.h"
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
      return PrintedStatus(HelpText(), kExitRegular);
    case ProgramAction::Version:
      return PrintedStatus(VersionText(), kExitRegular);
    case ProgramAction::Check: {
      Host host = CheckHost();
      const CheckReport report = CheckSetup(host, command.CommandLine);
      return PrintedStatus(FormatCheckReport(report), CheckExitStatus(report));
    }
    case ProgramAction::UsageError:
      Print(stderr, UsageErrorText(command));
      return kExitUsage;
    case ProgramAction::HandOver: {
      Host host = SystemHost();
      return HandOver(command.Values[0], command.CommandLine, host);
    }
    case ProgramAction::Run:
      break;
  }
  Host host = SystemHost();
  return RunServer(command.CommandLine, host);
}
