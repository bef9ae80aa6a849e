#include "run/RunServer.h"

#include <new>

#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "intake/SizeLimits.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "run/ErrorHandling.h"
#include "run/Logs.h"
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

void ServeRequests(RunState& state) {
  state.LastFileOpened = state.RequestFile;
  state.RequestReader.Open(state.RequestFile);
  while (!state.RequestReader.AtEnd()) {
    if (!ReadNextRequest(state)) break;
    ApplySizeLimits(state);
    state.Request.Result = "OK";
    DispatchRequest(state);
    state.Signature = state.Banner;
    RecordRequest(state);
  }
  state.RequestReader.Close();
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
  RunState state(host);
  Console& console = host.TheConsole;
  try {
    ConsoleCursor(console, state.SavedCursorRow, state.SavedCursorColumn);
    if (state.SavedCursorRow == 24) state.SavedCursorRow = 25;
    NameFilesFromCommandLine(state, commandLine);
    if (state.RequestFile.size() > 3 && !IsOrdinaryFile(state.RequestFile)) {
      state.RequestFile.resize(state.RequestFile.size() - 3);
    }
    state.LastFileOpened = state.RequestFile;
    if (!IsOrdinaryFile(state.RequestFile)) {
      RestoreCursor(state);
      return kExitRegular;
    }
    state.Banner = kBanner;
    state.Signature = state.Banner;
    state.Request.Result = "OK";
    return ServeRun(state);
  } catch (const RunError& failure) {
    const int status = HandleRunError(state, failure.Number());
    ConsoleFinish(console);
    return status;
  } catch (const std::bad_alloc&) {
    const int status = HandleRunError(state, kOutOfMemory);
    ConsoleFinish(console);
    return status;
  }
}

}  // namespace orvatrix
