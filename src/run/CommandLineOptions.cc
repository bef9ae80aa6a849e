#include "run/CommandLineOptions.h"

#include "state/RunState.h"

#ifndef ORVATRIX_VERSION
#error "ORVATRIX_VERSION is set for this file by cmake/Packaging.cmake"
#endif

namespace orvatrix {

namespace {

constexpr const char* kHelpText = R"(Usage: orvatrix [/XNAME]
       orvatrix --check [/XNAME]
       orvatrix --hand-over FILE [/XNAME]
       orvatrix --help
       orvatrix --version

Orvatrix answers the file requests of a packet-radio BBS. Started in the
server's working directory, it serves the request file that the BBS exported:
every message gets its reply appended to the output file in the BBS's import
format, every request is logged, and the request file is retired to the
extension OLD. Without a request file it ends at once and touches nothing.

Server name:
  /XNAME   serve the server NAME: the character after "/" is passed over and
           the rest of the command line, upper-cased, is the name. Without "/"
           the server is REQFIL.

Options (they begin with "--", which no BBS passes; any other command line
names the server as above):
  --check [/XNAME]  read ORVACONF.CFG, ORVAPART.CFG and the server directory as
                    a run would, write nothing, and report each problem on its
                    own line with its file and line number
  --hand-over FILE [/XNAME]
                    give the BBS the replies of NAME.OUT and the closed logs
                    as FILE, whole and at once, for it to import and delete;
                    nothing is moved while FILE is still there
  --help            show this text
  --version         show the version

Files in the working directory:
  NAME.IN (or NAME)  the request file the BBS exports; retired as NAME.OLD
                     (NAMEOLD)
  NAME.OUT           the replies, appended, for the BBS to import
  <partsize>.OUT     replies to held requesters, for the sysop to release
  ORVACONF.CFG       the setup: names, limits, server directory, databases
  ORVAPART.CFG       optional part sizes, size limits and holding by address
  ERROR.LOG          one record per failure that ended a run
  .NAME.lock, .NAME.journal, .NAME.IN.work
                     the lock and the claim of a run in progress
Files in the server directory (line 11 of ORVACONF.CFG):
  ORVA.LOG, INPUT.TXT  request log and input log, as messages to the BBS
  ORVATRIX.REP       the information text
  ROTATE.TRL         rotating taglines; its counter is rewritten in place
  ORVATRIX.TRL, ORVALIST.TRL, REQ<n>.TRL, LIST.TRL, WHAT.TRL, REQWHAT.TRL
                     trailers; ORVATRIX.REJ the reject list; NAME.ERR the
                     advice for unrecognised requests; NAME.DAT the subject
                     database (its presence makes a database server)

Environment:
  ORVATRIX_CALLBOOK  a text file of calls and names that replies greet by
  SAMAPI             the callbook's multiplex number (default 153)
  TZ                 the time zone of the dates and times written

Exit status of a run:
  0  a regular end, or no request file
  1  a failure ended the run: see ERROR.LOG; the request file is retired
  2  ORVACONF.CFG could not be read; nothing was written
  3  could not serve now (too little memory, or a failure of the host such as
     a permission, a full disk or a missing directory): the unanswered
     requests are kept for the next run; standard error says why
  4  another run holds the same server; this one touched nothing
Exit status of --hand-over: 0 handed over, nothing to hand over, or FILE still
  there; 2, 3 as for a run; 4 a run holds the server, or a killed run's
  requests wait for the next run.
Exit status of --check:
  0  a run would serve (warnings may be listed)
  1  a run would not serve; the last line names the places to fix
Exit status 64: an unknown option.

See orvatrix(1).
)";

std::string Joined(const std::vector<std::string>& arguments, size_t from) {
  std::string line;
  for (size_t i = from; i < arguments.size(); ++i) {
    if (i > from) line += ' ';
    line += arguments[i];
  }
  return line;
}

bool IsOption(const std::string& argument) { return argument.rfind("--", 0) == 0; }

ProgramCommand UsageError(const std::string& problem) {
  ProgramCommand command;
  command.Action = ProgramAction::UsageError;
  command.Problem = problem;
  return command;
}

}  // namespace

ProgramCommand ParseProgramArguments(const std::vector<std::string>& arguments) {
  ProgramCommand command;
  if (arguments.empty() || !IsOption(arguments[0])) {
    command.CommandLine = Joined(arguments, 0);
    return command;
  }
  const std::string& option = arguments[0];
  if (option == "--help" || option == "--version") {
    if (arguments.size() > 1) return UsageError(option + " takes no arguments");
    command.Action = option == "--help" ? ProgramAction::Help : ProgramAction::Version;
    return command;
  }
  if (option == "--check") {
    for (size_t i = 1; i < arguments.size(); ++i) {
      if (IsOption(arguments[i])) return UsageError("--check takes only the server name (/XNAME)");
    }
    command.Action = ProgramAction::Check;
    command.CommandLine = Joined(arguments, 1);
    return command;
  }
  if (option == "--hand-over") {
    if (arguments.size() < 2 || arguments[1].empty() || IsOption(arguments[1])) {
      return UsageError("--hand-over needs the file the BBS imports");
    }
    command.Action = ProgramAction::HandOver;
    command.HandOverFile = arguments[1];
    command.CommandLine = Joined(arguments, 2);
    return command;
  }
  return UsageError("unknown option " + option);
}

std::string HelpText() { return kHelpText; }

std::string VersionText() { return std::string("orvatrix ") + ORVATRIX_VERSION + " (" + kBanner + ")\n"; }

std::string UsageErrorText(const ProgramCommand& command) {
  return "orvatrix: " + command.Problem + "; see orvatrix --help\n";
}

}  // namespace orvatrix
