// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunServer.h"

#include <new>

#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "intake/SizeLimits.h"
#include "platform/Console.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "run/ErrorAdvice.h"
#include "run/ErrorHandling.h"
#include "run/Logs.h"
#include "run/Recovery.h"
#include "run/Setup.h"
#include "run/TaglineCounter.h"
#include "state/ExitStatus.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

void RestoreCursor(RunState& state) {
  ConsoleMoveTo(state.Context.TheDoor.TheConsole(), state.SavedCursorRow, state.SavedCursorColumn);
  ConsoleFinish(state.Context.TheDoor.TheConsole());
}

// Deletes a log that holds no more than its header lines.
void PruneLogs(RunState& state) {
  if (FileLength(state.Context.TheDoor, state.Context.InputLogFile) < 60)
    DeleteFile(state.Context.TheDoor, state.Context.InputLogFile);
  if (!state.Context.RequestLogFile.empty() && NameExists(state.Context.TheDoor, state.Context.RequestLogFile)) {
    if (FileLength(state.Context.TheDoor, state.Context.RequestLogFile) < 60)
      DeleteFile(state.Context.TheDoor, state.Context.RequestLogFile);
  }
}

// A tail the BBS may still be writing waits this long unchanged before it is
// taken as cut, where the host cannot tell whether anyone writes it.
constexpr double kQuietTailSeconds = 600;

enum class Tail { Cut, Waits, Grew };

// What the end of the claimed file is, a message without its end line or text
// that is no message yet: it waits while another process has the file open for
// writing (or the host cannot tell and it changed lately). Once no one can
// write it, text that reached it after it was read is read again; otherwise it
// is a cut file, served as it stands.
Tail JudgeTail(RunState& state) {
  const std::string& claimed = state.Recovery.ClaimedFile;
  try {
    switch (OtherWritersOf(state.Context.TheDoor, claimed)) {
      case OtherWriters::Some: return Tail::Waits;
      case OtherWriters::CannotTell:
        if (SecondsSinceWritten(state.Context.TheDoor, claimed) < kQuietTailSeconds) return Tail::Waits;
        break;
      case OtherWriters::None: break;
    }
  } catch (const RunError& failure) {
    throw failure.ShownAs(state.Context.RequestFile);
  }
  return state.RequestReader.ResumeAfterEnd() ? Tail::Grew : Tail::Cut;
}

// Serves the claimed request file to its end, including messages that the BBS
// appended to it while this run read it. A message at the end that the BBS may
// still be writing is left, with the claim, for a later run (WaitAt); so is the
// whole file while another process has it open for writing, so that nothing
// written through a descriptor the BBS still holds is retired unread.
void ServeRequests(RunState& state) {
  OpenClaimedRequestFile(state);
  LineReader& file = state.RequestReader;
  std::optional<uint64_t>& waitAt = state.Recovery.WaitAt;
  // Judges a tail that begins at messageStart: one that waits is where the claim
  // is left; one that grew is read again.
  auto judge = [&](uint64_t messageStart) {
    const Tail tail = JudgeTail(state);
    if (tail == Tail::Waits) waitAt = messageStart;
    if (tail == Tail::Grew) file.Seek(messageStart);
    return tail;
  };
  for (;;) {
    if (file.AtEnd() && !file.ResumeAfterEnd()) {
      if (OtherWritersOf(state.Context.TheDoor, state.Recovery.ClaimedFile) == OtherWriters::Some) {
        waitAt = file.Position();
        break;
      }
      // No one can write the file any more; what reached it meanwhile is read.
      if (!file.ResumeAfterEnd()) break;
    }
    const uint64_t messageStart = file.Position();
    bool read = false;
    try {
      read = ReadNextRequest(state.Context, file, state.Current);
    } catch (const RunError& failure) {
      if (failure.Number() != kInputPastEndOfFile || !file.AtEnd()) throw;
      const Tail tail = judge(messageStart);
      if (tail == Tail::Cut) throw;
      if (tail == Tail::Waits) break;
      continue;
    }
    if (!read) {
      if (file.Position() > messageStart && judge(messageStart) == Tail::Waits) break;
      continue;
    }
    if (file.AtEnd() && !state.Current.HasEndLine) {
      const Tail tail = judge(messageStart);
      if (tail == Tail::Waits) break;
      if (tail == Tail::Grew) continue;
    }
    ApplySizeLimits(state.Context, state.Current);
    WriteJournal(state, messageStart, state.Current.Hold == 1);
    state.ServingReply = true;
    state.Answered = DispatchRequest(state.Context, state.Current, state.Writer);
    state.ServingReply = false;
    state.Writer.Signature = state.Context.Banner;
    RecordRequest(state);
  }
  WriteJournal(state, waitAt.value_or(file.Position()), false);
  file.Close();
  // The outputs kept open from one request to the next are closed: the logs are
  // pruned and closed by name, and the files may be handed over.
  state.Writer.Destination.Close();
  state.RequestLog.Close();
}

// Everything from the setup on; failures here reach the error handling.
int ServeRun(RunState& state) {
  Console& console = state.Context.TheDoor.TheConsole();
  if (const SetupLoad load = LoadSetup(state); !load) {
    ConsoleBeep(console);
    ConsoleWrite(console, kSetupFailureMessage, true, ConsoleChannel::Error);
    ConsoleWrite(console, SetupFailureAdvice(state, load), true, ConsoleChannel::Error);
    ConsoleFinish(console);
    return kExitSetupUnreadable;
  }
  ShowStatusBegun(state);
  OpenLogs(state);
  if (const std::string warning = TaglineCounterWarningLine(state.Context); !warning.empty()) {
    ConsoleWrite(console, warning, true, ConsoleChannel::Error);
  }
  if (state.Context.TheDoor.FreeMemory() < kMinimumFreeMemory) {
    ConsoleBeep(console);
    ConsoleWrite(console, " Insufficient memory available, aborting ", true, ConsoleChannel::Error);
    CloseAllFiles(state);
    state.LogLine = "*** Orvatrix aborted, not enough memory available try re-booting system";
    AppendLogLineAndShow(state);
    CloseLogs(state);
    SyncChanges(state.Context.TheDoor);
    ConsoleFinish(console);
    return kExitMemoryAbort;
  }
  ServeRequests(state);
  ShowStatusEnded(state);
  RestoreCursor(state);
  PruneLogs(state);
  CloseLogs(state);
  if (state.Recovery.WaitAt) {
    // The outputs are whole, closed and synced: a hand-over may take them before
    // the next run goes on with the claimed file.
    WriteJournal(state, *state.Recovery.WaitAt, false);
    CheckpointJournal(state);
    state.Recovery.Journal.Close();
  } else {
    // What the retirement makes count is on disk first; a failure to sync it
    // keeps the claim, whose journal points past every message served.
    SyncChanges(state.Context.TheDoor);
    RetireRequestFile(state);
  }
  ConsoleFinish(console);
  return kExitRegular;
}

}  // namespace

void NameFilesFromCommandLine(RunState& state, const std::string& commandLine) {
  const std::string line = ToUpperAscii(commandLine);
  const size_t slash = line.find('/');
  state.Context.ServerName = slash == std::string::npos ? "REQFIL" : line.substr(std::min(line.size(), slash + 2));
  state.Context.OutputFile = state.Context.ServerName + ".OUT";
  state.Context.RequestFile = state.Context.ServerName + ".IN";
}

std::string WrongUserRefusal(Door& door, const std::string& command) {
  const std::optional<std::string> owner = OtherOwnerOfWorkingDirectory(door);
  if (!owner) return "";
  return "this directory belongs to " + *owner + ", not to root: run it as that user, for example sudo -u " +
         *owner + " " + command;
}

int RunServer(const std::string& commandLine, Door& door) {
  door.Names().Forget();
  door.Unsynced().Forget();
  RunState state(door);
  Console& console = door.TheConsole();
  if (const std::string refusal = WrongUserRefusal(door); !refusal.empty()) {
    ConsoleWrite(console, "orvatrix: " + refusal, true, ConsoleChannel::Error);
    ConsoleFinish(console);
    return kExitWrongUser;
  }
  try {
    ConsoleCursor(console, state.SavedCursorRow, state.SavedCursorColumn);
    if (state.SavedCursorRow == 24) state.SavedCursorRow = 25;
    NameFilesFromCommandLine(state, commandLine);
    const std::string requestFile = state.Context.RequestFile;
    bool found = FindRequestFile(state);
    if (found) {
      if (!LockServer(state)) {
        ConsoleWrite(console,
                     "orvatrix: another run is serving " + state.Context.ServerName + "; this one ends untouched", true,
                     ConsoleChannel::Error);
        ConsoleFinish(console);
        return kExitServerBusy;
      }
      // The run that held the lock may have retired the file meanwhile.
      state.Context.RequestFile = requestFile;
      found = FindRequestFile(state);
    }
    if (!found) {
      RemoveStaleJournal(state);
      RestoreCursor(state);
      return kExitRegular;
    }
    state.Context.Banner = kBanner;
    state.Writer.Signature = state.Context.Banner;
    return ServeRun(state);
  } catch (const RunError& failure) {
    const int status = HandleRunError(state, failure);
    ConsoleFinish(console);
    return status;
  } catch (const std::bad_alloc&) {
    const int status = HandleRunError(state, RunError(kOutOfMemory));
    ConsoleFinish(console);
    return status;
  }
}

}  // namespace orvatrix
