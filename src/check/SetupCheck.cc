#include "check/SetupCheck.h"

#include <string_view>

#include "check/LoopCheck.h"
#include "check/PartConfigCheck.h"
#include "check/SetupFileCheck.h"
#include "check/TaglineCheck.h"
#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "platform/HostDoor.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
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

std::string Bytes(uint64_t length) { return std::to_string(length) + (length == 1 ? " byte" : " bytes"); }

std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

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
  if (passed > 1) text += " (and " + Count(passed - 1, "more such line", "more such lines") + ")";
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
  std::string text = "waiting to be served (" + Bytes(FileLength(state.Context.TheDoor, state.Context.RequestFile)) +
                     ", " + Count(messages, "message", "messages") + ")";
  if (state.Context.RequestFile != requestFile) {
    text += "; there is no " + requestFile + ", so this file is served and retired as " +
            RetiredName(state.Context.RequestFile);
  }
  report.Findings.insert(report.Findings.begin() + static_cast<std::ptrdiff_t>(findingsBefore),
                         Finding{FindingKind::Note, state.Context.RequestFile, text});
  CheckHeaderLines(state, report);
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

// Hold files are named after a part size: digits, perhaps a point, then ".OUT".
bool IsHoldFileName(const std::string& name) {
  const std::string upper = ToUpperAscii(name);
  if (upper.size() <= 4 || upper.compare(upper.size() - 4, 4, ".OUT") != 0) return false;
  const std::string_view base = std::string_view(upper).substr(0, upper.size() - 4);
  bool digit = false;
  for (char c : base) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.')
      return false;
  }
  return digit;
}

void CheckWaitingOutputs(const RunState& state, CheckReport& report) {
  if (const auto length = ExistingFileLength(state.Context.TheDoor, state.Context.OutputFile); length && *length > 0) {
    AddFinding(report, FindingKind::Note, state.Context.OutputFile,
               Bytes(*length) + " of replies the BBS has not imported yet");
  }
  for (const std::string& name : ListMatchingFiles(state.Context.TheDoor, "*.OUT")) {
    if (!IsHoldFileName(name) || ToUpperAscii(name) == ToUpperAscii(state.Context.OutputFile)) continue;
    AddFinding(
        report, FindingKind::Note, name,
        Bytes(FileLength(state.Context.TheDoor, name)) + " of held replies, waiting for the sysop to release them");
  }
  if (!IsOrdinaryFile(state.Context.TheDoor, kErrorLogFile)) return;
  size_t records = 0;
  std::string last;
  LineReader file(state.Context.TheDoor, kErrorLogFile);
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line, 200);
    const std::string_view start = kErrorRecordStart;
    if (line.compare(0, start.size(), start) != 0) continue;
    ++records;
    const int number = static_cast<int>(RoundHalfEven(NumberValue(std::string_view(line).substr(start.size()))));
    last = ErrorNumberText(number);
  }
  if (records > 0) {
    AddFinding(report, FindingKind::Note, kErrorLogFile,
               std::to_string(records) + (records == 1 ? " record" : " records") +
                   " of failures that ended runs; the last is " + last);
  }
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
             "callbook of " + std::to_string(calls) + (calls == 1 ? " call" : " calls") +
                 "; replies greet them by name (up to 11 characters)");
}

}  // namespace

CheckReport CheckSetup(Door& door, const std::string& commandLine) {
  CheckReport report;
  RunState state(door);
  NameFilesFromCommandLine(state, commandLine);
  try {
    CheckRequestFile(state, report);
    const bool loaded = CheckSetupFile(state, report);
    const bool serverDirectory = loaded && CheckLoadedSetup(state, report);
    if (const uint64_t free = door.FreeMemory(); free < kMinimumFreeMemory) {
      AddFinding(report, FindingKind::Problem, "memory",
                 "only " + Bytes(free) + " free; a run aborts below " + std::to_string(kMinimumFreeMemory) +
                     " (exit status 3)");
    }
    CheckPartConfig(state, loaded, report);
    if (serverDirectory) CheckServerFiles(state, report);
    CheckWaitingOutputs(state, report);
    CheckTheLoop(state, loaded, report);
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
