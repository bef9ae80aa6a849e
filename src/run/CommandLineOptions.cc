// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/CommandLineOptions.h"

#include <optional>
#include <string_view>

#include "run/HeldReplies.h"
#include "run/Release.h"

#if !defined(ORVATRIX_VERSION)
#error "ORVATRIX_VERSION is set for this file by cmake/Packaging.cmake"
#endif

namespace orvatrix {

namespace {

// What follows the usage lines of --help.
constexpr const char* kHelpText = R"(
Orvatrix answers the file requests of a packet-radio BBS. Started in the
server's working directory, it serves the request file that the BBS exported:
every message gets its reply appended to the output file in the BBS's import
format, every request is logged, and the request file is retired to the
extension OLD. Without a request file it ends at once and touches nothing.
Run it as the owner of the working directory (sudo -u bpq orvatrix).

Server name:
  /XNAME   serve the server NAME: the character after "/" is passed over and
           the rest of the command line, upper-cased, is the name. Without an
           argument the server is REQFIL; an argument that is neither /XNAME
           nor an option, and a /X without a name, are refused.

Options (a first argument that begins with "-", which no BBS passes; an
option comes before the server name; a long option may be shortened to any
beginning that no other option shares, as --ch or --hand):
  --check [/XNAME]  read ORVACONF.CFG, ORVAPART.CFG and the server directory as
                    a run would, write nothing, and report each finding on its
                    own line with its file and line number and the value a run
                    uses
  --hand-over FILE [/XNAME], --hand-over=FILE [/XNAME]
                    give the BBS the replies of NAME.OUT and the closed logs
                    as FILE, whole and at once, for it to import and delete;
                    nothing is moved while FILE is still there
  --release [PARTSIZE|all] [/XNAME], --release=PARTSIZE [/XNAME]
                    put the held replies of PARTSIZE.OUT (2000.OUT), or of
                    every hold file, at the end of NAME.OUT under the
                    server's lock, for the next hand-over; refused beside a
                    killed run's claim
  -h, --help        show this text
  -V, --version     show the version and the licence

Files in the working directory:
  NAME.IN (or NAME)  the request file the BBS exports; retired as NAME.OLD
                     (NAMEOLD)
  NAME.OUT           the replies, appended, to be handed over to the BBS
  <partsize>.OUT     replies to held requesters (2000.OUT), for the sysop to
                     read and release (--release) or delete
  ORVACONF.CFG       the setup: names, limits, server directory, databases
  ORVAPART.CFG       optional part sizes, size limits and holding by address
  ERROR.LOG          one record per failure that ended a run
  .NAME.lock, .NAME.journal, .NAME.IN.work
                     the lock and the claim of a run in progress
  .NAME.handover, .NAME.OUT.handing
                     a hand-over in progress (with .FILE.part beside FILE
                     and .ORVA.LOG.handing, .INPUT.TXT.handing beside the logs)
  .NAME.held, .NAME.release, .NAME.OUT.new
                     a release in progress
  outbox/            where the units and the cron line hand over
                     (outbox/REQFIL.IMP), for the BBS to import
Files in the server directory (line 11 of ORVACONF.CFG):
  ORVA.LOG, INPUT.TXT  request log and input log, as messages to the BBS
  ORVATRIX.REP       the information text
  ROTATE.TRL         rotating taglines; its counter is rewritten in place
  ORVATRIX.TRL, ORVALIST.TRL, REQ<n>.TRL, LIST.TRL, WHAT.TRL, REQWHAT.TRL
                     trailers; ORVATRIX.REJ the reject list; NAME.ERR the
                     advice for unrecognised requests; NAME.DAT the subject
                     database (its presence makes a database server)
Files in each database directory: the files sent, INDEX (searched by FIND and
  INDEX), and UPL, the upload subdirectory that "W db UPL" lists.

Environment:
  ORVATRIX_CALLBOOK  a text file of calls and names that replies greet by
  ORVATRIX_HAND_OVER the file the units hand over to; --check tests that its
                     directory can be written
  FBB_MAIL_IN        FBB's mail file, which orvatrix-fbb-server hands over to
  FBBCONF            FBB's configuration (else /etc/ax25/fbb/fbb.conf): when it
                     runs orvatrix-fbb-server, --check tests that the directory
                     of FBB_MAIL_IN, or of its import entry, can be written
  TZ                 the time zone of the dates and times written

Exit status of a run:
  0  a regular end, or no request file
  1  a failure ended the run: see ERROR.LOG; the request file is retired
  2  ORVACONF.CFG could not be read, or root in a working directory of
     another user; nothing was written
  3  could not serve now (too little memory, or a failure of the host such as
     a permission, a full disk or a missing directory): the unanswered
     requests are kept for the next run; standard error says why
  4  another run holds the same server; this one touched nothing
Exit status of --hand-over: 0 handed over, nothing to hand over, or FILE still
  there; 2, 3 as for a run; 4 a run holds the server, or a killed run's
  requests wait for the next run.
Exit status of --release: 0 released, or nothing held; 2 as for a run, or a
  file to release or replace belongs to another user; 3 as for a run, the held
  replies stay; 4 a run holds the server, or a claim waits for the next run.
Exit status of --check:
  0  a run would serve (warnings may be listed)
  1  a run would not serve, or would do other than the setup says; the last
     line names the places to fix
Exit status 64: an unknown or ambiguous option, an argument that is neither
an option nor /XNAME, or /X without a name. Exit status 74: the text of
--help, --version or --check could not be written.

See orvatrix(1) and /usr/share/doc/orvatrix/README.md.
)";

// One option of the program. An option that takes values reads them from the
// arguments after it; one that takes the server name reads the rest as a run's
// command line.
struct OptionForm {
  const char* LongName;
  const char* ShortName;  // nullptr: none
  ProgramAction Action;
  // The names of the values that follow the option, as the usage shows them
  // (for example {"FILE"}); their number is the number the option takes.
  std::vector<const char*> ValueNames;
  bool TakesServerName;
  // A value that may follow the others, as the usage shows it; nullptr: none.
  // An argument that begins with "/" is the server name, not this value.
  const char* OptionalValueName = nullptr;
};

const std::vector<OptionForm>& Options() {
  static const std::vector<OptionForm> options = {
      {"--check", nullptr, ProgramAction::Check, {}, true},
      {"--hand-over", nullptr, ProgramAction::HandOver, {"FILE"}, true},
      {"--help", "-h", ProgramAction::Help, {}, false},
      {"--release", nullptr, ProgramAction::Release, {}, true, "PARTSIZE|all"},
      {"--version", "-V", ProgramAction::Version, {}, false},
  };
  return options;
}

constexpr const char* kServerNameForm = "[/XNAME]";

bool IsOption(const std::string& argument) { return argument.starts_with('-'); }

std::string Joined(const std::vector<std::string>& arguments, size_t from) {
  std::string line;
  for (size_t i = from; i < arguments.size(); ++i) {
    if (i > from) line += ' ';
    line += arguments[i];
  }
  return line;
}

ProgramCommand UsageError(const std::string& problem) {
  ProgramCommand command;
  command.Action = ProgramAction::UsageError;
  command.Problem = problem;
  return command;
}

// An option argument as GNU programs read it: a short form whole, or "--" and
// a long name, whole or any beginning of it that no other long name shares,
// with its value after "=" when it takes one ("--hand-over=FILE").
struct OptionArgument {
  const OptionForm* Option = nullptr;
  std::optional<std::string> AttachedValue;
  std::string Problem;
};

OptionArgument ReadOptionArgument(const std::string& argument) {
  OptionArgument read;
  for (const OptionForm& option : Options()) {
    if (option.ShortName != nullptr && argument == option.ShortName) {
      read.Option = &option;
      return read;
    }
  }
  const size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  if (!name.starts_with("--") || name.size() == 2) {
    read.Problem = "unknown option '" + argument + "'";
    return read;
  }
  std::vector<const OptionForm*> beginning;
  for (const OptionForm& option : Options()) {
    if (name == option.LongName) {
      beginning = {&option};
      break;
    }
    if (std::string_view(option.LongName).starts_with(name)) beginning.push_back(&option);
  }
  if (beginning.empty()) {
    read.Problem = "unknown option '" + argument + "'";
    return read;
  }
  if (beginning.size() > 1) {
    read.Problem = "option '" + name + "' is ambiguous; possibilities:";
    for (const OptionForm* option : beginning) read.Problem += std::string(" '") + option->LongName + "'";
    return read;
  }
  read.Option = beginning.front();
  if (equals != std::string::npos) {
    if (read.Option->ValueNames.empty() && read.Option->OptionalValueName == nullptr) {
      read.Problem = std::string("option '") + read.Option->LongName + "' doesn't allow an argument";
      return read;
    }
    read.AttachedValue = argument.substr(equals + 1);
  }
  return read;
}

// The arguments from `from` on as a run's command line: nothing, or a first
// argument that begins with "/" and whose later words belong to the server
// name (a name may hold blanks). "" when they are one, else what is wrong.
std::string ServerNameProblem(const std::vector<std::string>& arguments, size_t from, const std::string& after) {
  if (from >= arguments.size()) return "";
  const std::string& first = arguments[from];
  if (IsOption(first)) return "'" + first + "' after " + after + ": one option at a time";
  if (!first.starts_with('/')) return "'" + first + "' is neither an option nor a server name (/XNAME)";
  for (size_t i = from + 1; i < arguments.size(); ++i) {
    if (IsOption(arguments[i])) return "'" + arguments[i] + "' after the server name: an option comes first";
  }
  // The name is what follows "/" and the character after it; a run of an empty
  // or blank name would serve the files ".IN" and ".OUT".
  const std::string line = Joined(arguments, from);
  if (line.find_first_not_of(' ', 2) == std::string::npos) return "'" + line + "' names no server (/XNAME)";
  return "";
}

// What is wrong with the value of --release: "" for a part size a hold file is
// named after ("2000" for 2000.OUT), for "all", and for none.
std::string ReleaseValueProblem(const ProgramCommand& command) {
  if (command.Values.empty()) return "";
  const std::string& value = command.Values.front();
  if (value == kReleaseAll || IsHoldFileName(value + ".OUT")) return "";
  return "'" + value + "' is neither the part size of a hold file (2000 for 2000.OUT) nor " + kReleaseAll;
}

std::string OptionUsage(const OptionForm& option) {
  std::string usage = option.LongName;
  for (const char* value : option.ValueNames) usage += std::string(" ") + value;
  if (option.OptionalValueName != nullptr) usage += std::string(" [") + option.OptionalValueName + "]";
  if (option.TakesServerName) usage += std::string(" ") + kServerNameForm;
  return usage;
}

// The forms of the command line, one per line after "Usage: ".
std::string UsageLines() {
  std::string lines = std::string("Usage: orvatrix ") + kServerNameForm + "\n";
  for (const OptionForm& option : Options()) lines += "       orvatrix " + OptionUsage(option) + "\n";
  return lines;
}

}  // namespace

ProgramCommand ParseProgramArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !IsOption(arguments[0])) {
    const std::string problem = ServerNameProblem(arguments, 0, "");
    if (!problem.empty()) return UsageError(problem);
    ProgramCommand command;
    command.CommandLine = Joined(arguments, 0);
    return command;
  }
  const OptionArgument read = ReadOptionArgument(arguments[0]);
  if (read.Option == nullptr || !read.Problem.empty()) return UsageError(read.Problem);
  const OptionForm* option = read.Option;
  ProgramCommand command;
  command.Action = option->Action;
  size_t next = 1;
  for (const char* value : option->ValueNames) {
    if (command.Values.empty() && read.AttachedValue) {
      if (read.AttachedValue->empty()) return UsageError(std::string(option->LongName) + " needs " + value);
      command.Values.push_back(*read.AttachedValue);
      continue;
    }
    if (next >= arguments.size() || IsOption(arguments[next])) {
      return UsageError(std::string(option->LongName) + " needs " + value);
    }
    command.Values.push_back(arguments[next++]);
  }
  if (option->OptionalValueName != nullptr) {
    if (command.Values.empty() && read.AttachedValue) {
      command.Values.push_back(*read.AttachedValue);
    } else if (next < arguments.size() && !IsOption(arguments[next]) && !arguments[next].starts_with('/')) {
      command.Values.push_back(arguments[next++]);
    }
    if (const std::string problem = ReleaseValueProblem(command); !problem.empty()) return UsageError(problem);
  }
  if (!option->TakesServerName) {
    if (next < arguments.size()) return UsageError(std::string(option->LongName) + " takes no more arguments");
    return command;
  }
  const std::string problem = ServerNameProblem(arguments, next, option->LongName);
  if (!problem.empty()) return UsageError(problem);
  command.CommandLine = Joined(arguments, next);
  return command;
}

std::string HelpText() { return UsageLines() + kHelpText; }

// As GNU programs give it: the name and version (the version after the last
// blank of the first line), the copyright, the licence and the warranty.
std::string VersionText() {
  return std::string("orvatrix ") + ORVATRIX_VERSION +
         "\n"
         "Copyright (C) 2026 The Orvatrix developers\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageErrorText(const ProgramCommand& command) {
  return "orvatrix: " + command.Problem + "\n" + UsageLines() + "Try 'orvatrix --help' for more information.\n";
}

}  // namespace orvatrix
