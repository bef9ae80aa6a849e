// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SetupCheck.h"

#include <string_view>

#include "check/LoopCheck.h"
#include "check/PartConfigCheck.h"
#include "check/SetupFileCheck.h"
#include "check/TaglineCheck.h"
#include "check/WaitingCheck.h"
#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "platform/HostDoor.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "run/ErrorAdvice.h"
#include "run/ErrorHandling.h"
#include "run/ErrorTable.h"
#include "run/Recovery.h"
#include "run/RunServer.h"
#include "services/database/DatabaseSearch.h"
#include "services/files/FileValidation.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// The most characters of a call on AX.25, and of a call LinBPQ addresses.
constexpr size_t kLongestCall = 6;

// Reads the waiting request file as a run reads it, message by message, and
// gives the number of messages a run would serve. A read that fails, as a run
// fails there, is reported.
size_t CountRequests(RunState& state, CheckReport& report) {
  size_t messages = 0;
  try {
    state.RequestReader.Open(state.Context.TheDoor, state.Context.RequestFile);
    while (!state.RequestReader.AtEnd()) {
      if (ReadNextRequest(state.Context, state.RequestReader, state.Current)) ++messages;
    }
    state.RequestReader.Close();
  } catch (const RunError& failure) {
    state.RequestReader.Close();
    AddFinding(
        report, FindingKind::Warning, state.Context.RequestFile,
        "a run fails at message " + std::to_string(messages + 1) + " (error " + std::to_string(failure.Number()) + " " +
            std::string(ErrorMessage(failure.Number())) +
            (failure.Number() == kInputPastEndOfFile ? ": the file ends right after its header or subject line" : "") +
            "), records it in ERROR.LOG and retires the rest of the file unserved");
  }
  return messages;
}

// A send line ("SP ...", "SB ...") whose "<" is followed by the call and nothing
// more: the BBS left out the blank after the call, and a run passes the message
// over as if it were none.
void CheckHeaderLines(const RunState& state, CheckReport& report) {
  LineReader file(state.Context.TheDoor, state.Context.RequestFile);
  std::string line;
  std::string call;
  size_t number = 0;
  size_t first = 0;
  size_t passed = 0;
  std::string example;
  while (!file.AtEnd()) {
    file.ReadLine(line, kRequestLineLimit);
    ++number;
    const bool sendLine = line.size() > 3 && (line[0] == 'S' || line[0] == 's') && line[2] == ' ';
    const size_t angle = line.find('<');
    if (!sendLine || angle == std::string::npos || HeaderCall(line, call)) continue;
    if (TrimBlanks(std::string_view(line).substr(angle + 1)).empty()) continue;
    if (first == 0) {
      first = number;
      example = line;
    }
    ++passed;
  }
  if (passed == 0) return;
  std::string text = "the header line \"" + example.substr(0, 60) +
                     "\" ends right after the call, so a run passes its message over unanswered";
  if (passed > 1) text += " (and " + CountText(passed - 1, "more such line", "more such lines") + ")";
  text += "; the BBS must write a blank after the call";
  AddFinding(report, FindingKind::Warning, FindingPlace(state.Context.RequestFile, first), text);
}

void CheckRequestFile(RunState& state, CheckReport& report) {
  AddFinding(report, FindingKind::Note, "orvatrix",
             "server " + state.Context.ServerName + " reads " + state.Context.RequestFile +
                 " and appends its replies to " + state.Context.OutputFile + ", in the working directory");
  const std::string requestFile = state.Context.RequestFile;
  if (!FindRequestFile(state)) {
    state.Context.RequestFile = requestFile;
    AddFinding(report, FindingKind::Note, requestFile, "absent; a run now ends at once and touches nothing");
    return;
  }
  report.WaitingRequestFile = state.Context.RequestFile;
  if (state.Recovery.Resuming) {
    AddFinding(report, FindingKind::Note, state.Recovery.ClaimedFile,
               ARunIsServing(state) ? "claimed by the run that is serving now"
                                    : "left by an earlier run (killed, or waiting for the BBS to finish a message); "
                                      "the next run finishes serving it first");
    return;
  }
  const size_t findingsBefore = report.Findings.size();
  const size_t messages = CountRequests(state, report);
  std::string text = "waiting to be served (" + BytesText(FileLength(state.Context.TheDoor, state.Context.RequestFile)) +
                     ", " + CountText(messages, "message", "messages") + ")";
  if (state.Context.RequestFile != requestFile) {
    text += "; there is no " + requestFile + ", so this file is served and retired as " +
            RetiredName(state.Context.RequestFile);
  }
  report.Findings.insert(report.Findings.begin() + static_cast<std::ptrdiff_t>(findingsBefore),
                         Finding{FindingKind::Note, state.Context.RequestFile, text});
  CheckHeaderLines(state, report);
}

// A server name longer than a call: LinBPQ keeps 6 characters of the call a
// message is addressed to, and AX.25 calls have no more.
void CheckServerName(const RunState& state, CheckReport& report) {
  const std::string& name = state.Context.ServerName;
  if (name.size() <= kLongestCall) return;
  AddFinding(report, FindingKind::Warning, "orvatrix",
             "the server name " + name + " has " + std::to_string(name.size()) +
                 " characters: LinBPQ keeps " + std::to_string(kLongestCall) +
                 " characters of a call (mail to " + name + " is stored for " + name.substr(0, kLongestCall) +
                 " and never exported) and AX.25 BBSes generally address no longer calls; name the server with "
                 "at most " + std::to_string(kLongestCall) + " characters");
}

void CheckServerFiles(const RunState& state, CheckReport& report) {
  const std::string database = DatabaseFileName(state.Context);
  AddFinding(report, FindingKind::Note, database,
             IsOrdinaryFile(state.Context.TheDoor, database)
                 ? "present: database mode; every request is answered from this subject database or with the "
                   "information text"
                 : "absent: file-server mode");
  const std::string information = state.Context.Setup.ServerDir + kInformationFile;
  if (!IsOrdinaryFile(state.Context.TheDoor, information)) {
    AddFinding(report, FindingKind::Warning, information,
               "absent; information requests (I, INFO, H, HELP) are rejected with \"Has not been provided by the "
               "sysop at this time\"");
  }
  CheckTaglineFile(state, report);
}

void CheckCallbook(Door& door, CheckReport& report) {
  const std::optional<std::string> path = door.Environment(kCallbookVariable);
  if (!path || path->empty()) {
    AddFinding(report, FindingKind::Note, kCallbookVariable, "not set; replies carry no names");
    return;
  }
  std::string warning;
  if (!ReadCallbookFile(door, *path, warning)) {
    AddFinding(report, FindingKind::Warning, kCallbookVariable, warning);
    return;
  }
  size_t calls = 0;
  size_t number = 0;
  LineReader file(door, *path);
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    ++number;
    const std::string_view entry = TrimBlanks(line);
    if (entry.empty() || entry.front() == '#') continue;
    ++calls;
    const size_t blank = entry.find(' ');
    if (blank == std::string_view::npos) {
      AddFinding(report, FindingKind::Warning, FindingPlace(*path, number),
                 "call " + ToUpperAscii(entry) + " has no name; replies to it carry none");
    }
  }
  AddFinding(report, FindingKind::Note, *path,
             "callbook of " + CountText(calls, "call", "calls") +
                 "; replies greet them by name (up to 11 characters)");
}

}  // namespace

CheckReport CheckSetup(Door& door, const std::string& commandLine) {
  CheckReport report;
  RunState state(door);
  NameFilesFromCommandLine(state, commandLine);
  if (const std::string refusal = WrongUserRefusal(door, CheckCommand(state)); !refusal.empty()) {
    // What root may read and write here tells nothing of what the owner may.
    AddFinding(report, FindingKind::Problem, "orvatrix",
               refusal + " (a run here as root exits 2 and touches nothing)");
    return report;
  }
  try {
    CheckRequestFile(state, report);
    CheckServerName(state, report);
    const bool loaded = CheckSetupFile(state, report);
    const bool serverDirectory = loaded && CheckLoadedSetup(state, report);
    if (const uint64_t free = door.FreeMemory(); free < kMinimumFreeMemory) {
      AddFinding(report, FindingKind::Problem, "memory",
                 "only " + BytesText(free) + " free; a run aborts below " + std::to_string(kMinimumFreeMemory) +
                     " (exit status 3)");
    }
    CheckPartConfig(state, loaded, report);
    if (serverDirectory) CheckServerFiles(state, report);
    CheckWaitingOutputs(state, loaded, report);
    CheckTheLoop(state, serverDirectory, report);
    CheckCallbook(door, report);
  } catch (const RunError& failure) {
    // What the check cannot read, a run may not read either.
    AddFinding(report, FindingKind::Problem, "orvatrix",
               "the check stopped at error " + std::to_string(failure.Number()) + " (" +
                   std::string(ErrorMessage(failure.Number())) + ")");
  }
  return report;
}

int CheckExitStatus(const CheckReport& report) {
  return CheckPasses(report) ? kCheckWouldServe : kCheckWouldNotServe;
}

}  // namespace orvatrix
