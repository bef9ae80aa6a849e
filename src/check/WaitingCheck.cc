// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/WaitingCheck.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "run/ErrorAdvice.h"
#include "run/ErrorHandling.h"
#include "run/ErrorTable.h"
#include "run/HandOver.h"
#include "run/HeldReplies.h"
#include "run/Logs.h"
#include "run/Release.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

std::string LastWrittenText(const HeldMessages& held) {
  return DateText(held.LastWritten) + " " + TimeText(held.LastWritten);
}

// Each hold file: its messages, to whom, and when the last was held.
void CheckHoldFiles(const RunState& state, CheckReport& report) {
  Door& door = state.Context.TheDoor;
  for (const std::string& name : HoldFiles(door, state.Context.OutputFile)) {
    try {
      const HeldMessages held = ReadHeldMessages(door, name);
      const std::string partSize = name.substr(0, name.size() - 4);
      AddFinding(report, FindingKind::Note, name,
                 "held replies: " + MessagesText(held) + " (" + BytesText(held.Bytes) + "), the last held " +
                     LastWrittenText(held) + "; release them with " +
                     CommandForServer(state, "--release " + partSize) + ", or delete the file");
    } catch (const RunError& failure) {
      AddFinding(report, FindingKind::Warning, name, "held replies that " + CannotBeReadText(failure.Number()));
    }
  }
}

// What a hand-over or a release took away from its name and did not finish
// with: the next one gives it on first.
void CheckTakenFiles(const RunState& state, bool loaded, CheckReport& report) {
  Door& door = state.Context.TheDoor;
  std::vector<std::string> sources = {state.Context.OutputFile};
  if (loaded) {
    sources.push_back(state.Context.Setup.ServerDir + kRequestLogName);
    sources.push_back(state.Context.Setup.ServerDir + kInputLogName);
  }
  struct Taken {
    std::string Name;
    const char* What;
  };
  std::vector<Taken> taken;
  for (const std::string& source : sources) {
    taken.push_back({TakenFileName(source),
                     "taken by a hand-over that did not finish (killed, or the hand-over file's directory could not "
                     "be written); the next hand-over gives them to the BBS before anything newer"});
  }
  taken.push_back({ReleaseTakenName(state),
                   "taken by a release that did not finish; the next release puts them into the output file first"});
  for (const Taken& file : taken) {
    if (!IsOrdinaryFile(door, file.Name)) continue;
    try {
      const HeldMessages held = ReadHeldMessages(door, file.Name);
      AddFinding(report, FindingKind::Warning, file.Name,
                 MessagesText(held) + " (" + BytesText(held.Bytes) + ") " + file.What);
    } catch (const RunError& failure) {
      AddFinding(report, FindingKind::Warning, file.Name, CannotBeReadText(failure.Number()));
    }
  }
}

void CheckErrorLog(const RunState& state, CheckReport& report) {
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
               CountText(records, "record", "records") + " of failures that ended runs; the last is " + last);
  }
}

}  // namespace

void CheckWaitingOutputs(const RunState& state, bool loaded, CheckReport& report) {
  if (const auto length = ExistingFileLength(state.Context.TheDoor, state.Context.OutputFile); length && *length > 0) {
    AddFinding(report, FindingKind::Note, state.Context.OutputFile,
               BytesText(*length) + " of replies the BBS has not imported yet");
  }
  CheckHoldFiles(state, report);
  CheckTakenFiles(state, loaded, report);
  CheckErrorLog(state, report);
}

}  // namespace orvatrix
