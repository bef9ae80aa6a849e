#include "run/RunServer.h"

#include <new>

#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "intake/SizeLimits.h"
#include "platform/Console.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "run/ErrorHandling.h"
#include "run/Logs.h"
#include "run/Recovery.h"
#include "run/Setup.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr uint64_t kMinimumFreeMemory = 10000;

void RestoreCursor(RunState& state) {
  ConsoleMoveTo(state.TheHost.TheConsole, state.SavedCursorRow, state.SavedCursorColumn);
  ConsoleFinish(state.TheHost.TheConsole);
}

// Deletes a log that holds no more than its header lines.
void PruneLogs(RunState& state) {
  state.LastFileOpened = state.InputLogFile;
  if (FileLength(state.InputLogFile) < 60) DeleteFile(state.InputLogFile);
  if (!state.RequestLogFile.empty() && NameExists(state.RequestLogFile)) {
    state.LastFileOpened = state.RequestLogFile;
    if (FileLength(state.RequestLogFile) < 60) DeleteFile(state.RequestLogFile);
  }
}

// Serves the claimed request file to its end, including messages that the BBS
// appended to it while this run read it.
void ServeRequests(RunState& state) {
  state.LastFileOpened = state.RequestFile;
  OpenClaimedRequestFile(state);
  LineReader& file = state.RequestReader;
  while (!file.AtEnd() || file.ResumeAfterEnd()) {
    const uint64_t messageStart = file.Position();
    if (!ReadNextRequest(state)) continue;
    ApplySizeLimits(state);
    WriteJournal(state, messageStart, state.Request.Hold == 1);
    state.Request.Result = kResultOk;
    state.ServingReply = true;
    DispatchRequest(state);
    state.ServingReply = false;
    state.Signature = state.Banner;
    RecordRequest(state);
  }
  WriteJournal(state, file.Position(), false);
  file.Close();
}

// Everything from the setup on; failures here reach the error handling.
int ServeRun(RunState& state) {
  Console& console = state.TheHost.TheConsole;
  if (!LoadSetup(state)) {
    ConsoleBeep(console);
    ConsoleWrite(console, kSetupFailureMessage, true, ConsoleChannel::Error);
    ConsoleFinish(console);
    return kExitSetupUnreadable;
  }
  ShowStatusBegun(state);
  OpenLogs(state);
  if (state.TheHost.FreeMemory() < kMinimumFreeMemory) {
    ConsoleBeep(console);
    ConsoleWrite(console, " Insufficient memory available, aborting ", true, ConsoleChannel::Error);
    CloseAllFiles(state);
    state.LogLine = "*** Orvatrix aborted, not enough memory available try re-booting system";
    AppendLogLineAndShow(state);
    CloseLogs(state);
    ConsoleFinish(console);
    return kExitMemoryAbort;
  }
  ServeRequests(state);
  ShowStatusEnded(state);
  RestoreCursor(state);
  PruneLogs(state);
  CloseLogs(state);
  RetireRequestFile(state);
  ConsoleFinish(console);
  return kExitRegular;
}

}  // namespace

void NameFilesFromCommandLine(RunState& state, const std::string& commandLine) {
  const std::string line = ToUpperAscii(commandLine);
  const size_t slash = line.find('/');
  state.ServerName = slash == std::string::npos ? "REQFIL" : line.substr(std::min(line.size(), slash + 2));
  state.OutputFile = state.ServerName + ".OUT";
  state.RequestFile = state.ServerName + ".IN";
}

int RunServer(const std::string& commandLine, Host& host) {
  ForgetDirectoryNames();
  RunState state(host);
  Console& console = host.TheConsole;
  try {
    ConsoleCursor(console, state.SavedCursorRow, state.SavedCursorColumn);
    if (state.SavedCursorRow == 24) state.SavedCursorRow = 25;
    NameFilesFromCommandLine(state, commandLine);
    const std::string requestFile = state.RequestFile;
    bool found = FindRequestFile(state);
    state.LastFileOpened = state.RequestFile;
    if (found) {
      if (!LockServer(state)) {
        ConsoleWrite(console, "orvatrix: another run is serving " + state.ServerName + "; this one ends untouched",
                     true, ConsoleChannel::Error);
        ConsoleFinish(console);
        return kExitServerBusy;
      }
      // The run that held the lock may have retired the file meanwhile.
      state.RequestFile = requestFile;
      found = FindRequestFile(state);
      state.LastFileOpened = state.RequestFile;
    }
    if (!found) {
      RestoreCursor(state);
      return kExitRegular;
    }
    state.Banner = kBanner;
    state.Signature = state.Banner;
    state.Request.Result = kResultOk;
    return ServeRun(state);
  } catch (const RunError& failure) {
    const int status = HandleRunError(state, failure.Number(), failure.what());
    ConsoleFinish(console);
    return status;
  } catch (const std::bad_alloc&) {
    const int status = HandleRunError(state, kOutOfMemory);
    ConsoleFinish(console);
    return status;
  }
}

}  // namespace orvatrix
