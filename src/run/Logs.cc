// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Logs.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "reply/ReplyWriter.h"
#include "text/DateTimeText.h"

namespace orvatrix {

namespace {

constexpr const char* kStatusCredit = "   serving packet requests ";  // 27 characters
const std::string kTwentySevenBlanks(27, ' ');
const std::string kFortyBlanks(40, ' ');

std::string DateAndTime(RunState& state) {
  const LocalTime now = state.Context.TheDoor.Now();
  return DateText(now) + " " + TimeText(now);
}

std::string FreeMemoryText(RunState& state) {
  std::string text = " ";
  text += std::to_string(state.Context.TheDoor.FreeMemory());
  return text;
}

void WriteLogHeader(RunState& state, AppendFile& log, const std::string& sendLine, const std::string& subjectStart) {
  log.WriteLine(sendLine);
  log.WriteLine(subjectStart + DateAndTime(state));
  log.WriteLine("");
}

std::string RequestLogSendLine(const SetupValues& setup) { return "SP " + setup.BbsCall + " < " + setup.ReplyFrom; }
constexpr const char* kRequestLogSubject = "ORVA log >";

void CreateLogIfMissing(RunState& state, const std::string& name, const std::string& sendLine,
                        const std::string& subjectStart) {
  // A power cut may have left the last bytes of the log as zero bytes the disk
  // never got (all of it, when it was new): they go. A run that died creating
  // the log left it empty: it gets its header all the same.
  CutZeroTail(state.Context.TheDoor, name);
  if (NameExists(state.Context.TheDoor, name) && ExistingFileLength(state.Context.TheDoor, name) != uint64_t{0}) return;
  AppendFile log(state.Context.TheDoor, name);
  WriteLogHeader(state, log, sendLine, subjectStart);
  log.Close();
}

}  // namespace

bool LogIsClosed(Door& door, const std::string& name) {
  const std::string tail = ReadFileEnd(door, name, 6);
  auto endsWith = [&](std::string_view ending) {
    return tail.size() >= ending.size() && tail.compare(tail.size() - ending.size(), ending.size(), ending) == 0;
  };
  return endsWith("\n/EX\r\n") || endsWith("\n/EX\n") || tail == "/EX\r\n" || tail == "/EX\n";
}

void NameLogs(RunState& state) {
  state.Context.InputLogFile = state.Context.Setup.ServerDir + kInputLogName;
  state.Context.RequestLogFile = state.Context.Setup.ServerDir + kRequestLogName;
}

void OpenLogs(RunState& state) {
  const SetupValues& setup = state.Context.Setup;
  NameLogs(state);
  CreateLogIfMissing(state, state.Context.InputLogFile, "SP " + setup.BbsCall + " < " + setup.BbsCall, "INPUT log >");
  CreateLogIfMissing(state, state.Context.RequestLogFile, RequestLogSendLine(setup), kRequestLogSubject);
}

void CloseLogs(RunState& state) {
  state.RequestLog.Close();
  for (const std::string* log : {&state.Context.InputLogFile, &state.Context.RequestLogFile}) {
    if (log->empty() || !NameExists(state.Context.TheDoor, *log)) continue;
    if (!LogIsClosed(state.Context.TheDoor, *log)) AppendToFile(state.Context.TheDoor, *log, "/EX\r\n");
  }
}

void AppendLogLineAndShow(RunState& state) {
  AppendFile& log = state.RequestLog;
  if (!log.IsOpen()) {
    const bool closed = NameExists(state.Context.TheDoor, state.Context.RequestLogFile) &&
                        LogIsClosed(state.Context.TheDoor, state.Context.RequestLogFile);
    log.Open(state.Context.TheDoor, state.Context.RequestLogFile);
    if (closed) WriteLogHeader(state, log, RequestLogSendLine(state.Context.Setup), kRequestLogSubject);
  }
  // The log is a BBS message too: its entry, which holds the requester's subject,
  // is guarded as a reply line is.
  std::string entry;
  AppendBodyLine(entry, state.LogLine);
  log.Write(entry);
  log.WriteLine(kSeparatorLine);
  log.Flush();
  state.LogLine += kFortyBlanks;
  ShowOnStatusRow(state.Context.TheDoor.TheConsole(), "SRV>:" + state.LogLine.substr(0, 74));
}

void RecordRequest(RunState& state) {
  const Request& request = state.Current;
  state.LogLine = DateAndTime(state) + "  " + request.ReturnAddress + " " + request.Subject + " ** " +
                  state.Answered.Result + " **";
  AppendLogLineAndShow(state);
}

void ShowStatusBegun(RunState& state) {
  state.StatusLine = "SRV>:" + state.Context.Banner.substr(0, 16) + " processing begun, Mem =" + FreeMemoryText(state) +
                     kStatusCredit + kTwentySevenBlanks;
  ShowOnStatusRow(state.Context.TheDoor.TheConsole(), state.StatusLine);
}

void ShowStatusEnded(RunState& state) {
  state.StatusLine = "SRV>:" + state.Context.Banner.substr(0, 16) + " processing ended, Mem =" + FreeMemoryText(state) +
                     kTwentySevenBlanks;
  ShowOnStatusRow(state.Context.TheDoor.TheConsole(), state.StatusLine);
}

}  // namespace orvatrix
