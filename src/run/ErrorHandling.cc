// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ErrorHandling.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "run/ErrorAdvice.h"
#include "run/ErrorTable.h"
#include "run/Recovery.h"
#include "state/ExitStatus.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

std::string ErrorRecord(const RunState& state, const RunError& failure) {
  std::string record = kErrorRecordStart + NumberText(failure.Number()) + kCRLF;
  record += std::string(ErrorMessage(failure.Number())) + kCRLF;
  record += state.LogLine + kCRLF;
  if (!failure.DosName().empty()) record += "Last file opened " + failure.DosName() + kCRLF;
  record += std::string(kSeparatorLine) + kCRLF;
  return record;
}

void CloseAllFiles(RunState& state) {
  state.RequestReader.Close();
  for (AppendFile* file : {&state.Writer.Destination, &state.RequestLog}) {
    try {
      file->Close();
    } catch (const RunError&) {
      // Closing after a failure: the file's own failure was the one reported.
    }
  }
}

bool IsHostFailure(int number) {
  switch (number) {
    case kDeviceIoError:
    case kDiskFull:
    case kTooManyFiles:
    case kPermissionDenied:
    case kDiskNotReady:
    case kDiskMediaError:
    case kPathFileAccessError:
    case kPathNotFound: return true;
    default: return false;
  }
}

namespace {

constexpr int kRunsInARowBeforeRetiring = 3;

// Whether the requests stay for the next run rather than being retired.
bool KeepsRequests(RunState& state, int number) {
  if (!state.Recovery.ServerLock.IsHeld()) return true;
  if (!IsHostFailure(number)) return false;
  if (!state.Recovery.Journal.IsOpen()) return true;
  try {
    return CountFailureAtJournal(state) < kRunsInARowBeforeRetiring;
  } catch (const RunError&) {
    // The count cannot be kept: the journal still points at the message, and
    // the next run tries again.
    return true;
  }
}

}  // namespace

int HandleRunError(RunState& state, const RunError& failure) {
  const int number = failure.Number();
  Console& console = state.Context.TheDoor.TheConsole();
  // An unfinished reply is no message the BBS can import: it would drop it, or
  // take the replies after it for its body. The replies written before stay.
  if (state.ServingReply) AbandonReply(state.Writer);
  ConsoleMoveTo(console, 12, 12);
  ConsoleWrite(console, "Execution Error # " + std::to_string(number) + "  " + std::string(ErrorMessage(number)), true,
               ConsoleChannel::Error);
  const bool keep = KeepsRequests(state, number);
  ConsoleWrite(console, RunErrorAdvice(state, failure, keep), true, ConsoleChannel::Error);
  if (const std::string reason = HostReasonLine(failure); !reason.empty()) {
    ConsoleWrite(console, reason, true, ConsoleChannel::Error);
  }
  CloseAllFiles(state);
  ConsoleBeep(console);
  try {
    // A power cut may have left zero bytes the disk never got at the end of the
    // log: the record does not go after them.
    CutZeroTail(state.Context.TheDoor, kErrorLogFile);
    AppendToFile(state.Context.TheDoor, kErrorLogFile, ErrorRecord(state, failure));
  } catch (const RunError& failure) {
    // The handling never starts over: the record is skipped and the run still
    // retires its request file.
    ConsoleWrite(console, "orvatrix: ERROR.LOG cannot be written (error " + std::to_string(failure.Number()) +
                              "), the failure above is not recorded", true, ConsoleChannel::Error);
  }
  if (keep) {
    try {
      // What stays is on disk, ERROR.LOG's record with it, and the journal's
      // record with its count of failures is a checkpoint: a hand-over may take
      // the replies before the next run.
      if (state.Recovery.Journal.IsOpen()) {
        CutBackToJournal(state);
        CheckpointJournal(state);
      } else {
        SyncChanges(state.Context.TheDoor);
      }
    } catch (const RunError&) {
      // The next run cuts back what this one could not, and no hand-over takes
      // the outputs before it.
    }
    state.Recovery.Journal.Close();
    ConsoleMoveTo(console, state.SavedCursorRow, state.SavedCursorColumn);
    return kExitKeptForLater;
  }
  if (SortsAfter(state.Context.RequestFile, " ")) {
    // The rest of the file is retired unserved; should the retirement fail, the
    // next run must not serve it either.
    if (state.Recovery.Journal.IsOpen()) {
      try {
        WriteJournal(state, FileLength(state.Context.TheDoor, state.Recovery.ClaimedFile), false);
      } catch (const RunError&) {
      }
    }
    RetireRequestFile(state);
  } else {
    CloseAllFiles(state);
    ConsoleMoveTo(console, state.SavedCursorRow, state.SavedCursorColumn);
  }
  return kExitErrorHandled;
}

std::string RetiredName(const std::string& requestFile) {
  const size_t dot = requestFile.find('.');
  return (dot == std::string::npos ? requestFile : requestFile.substr(0, dot + 1)) + "OLD";
}

void RetireRequestFile(RunState& state) {
  const std::string retired = RetiredName(state.Context.RequestFile);
  CloseAllFiles(state);
  try {
    SyncChanges(state.Context.TheDoor);
  } catch (const RunError&) {
    ConsoleMoveTo(state.Context.TheDoor.TheConsole(), state.SavedCursorRow, state.SavedCursorColumn);
    return;
  }
  try {
    CreateIfMissing(state.Context.TheDoor, retired);
  } catch (const RunError&) {
  }
  try {
    DeleteFile(state.Context.TheDoor, retired);
  } catch (const RunError&) {
  }
  const std::string toRetire = FileToRetire(state);
  try {
    RenameFile(state.Context.TheDoor, toRetire, retired);
  } catch (const RunError&) {
  }
  try {
    // The retirement reaches the disk before the journal goes, so that no power
    // cut leaves the claim without it; should it not, the journal stays, and
    // the next run removes it as one of no claim.
    if (!NameExists(state.Context.TheDoor, toRetire)) {
      SyncChanges(state.Context.TheDoor);
      EndClaim(state);
    }
  } catch (const RunError&) {
  }
  ConsoleMoveTo(state.Context.TheDoor.TheConsole(), state.SavedCursorRow, state.SavedCursorColumn);
}

}  // namespace orvatrix
