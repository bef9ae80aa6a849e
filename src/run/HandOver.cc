// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/HandOver.h"

#include <new>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Console.h"
#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "run/ErrorTable.h"
#include "run/Logs.h"
#include "run/Recovery.h"
#include "run/RunServer.h"
#include "run/Setup.h"
#include "state/ExitStatus.h"

namespace orvatrix {

namespace {

constexpr const char* kJournalMark = "ORVATRIX-HANDOVER-1";
constexpr auto kLockPoll = std::chrono::milliseconds(100);
constexpr const char* kHandOverStays = "everything stays for the next hand-over";

// What the journal says: the copy, once whole, is to become the file.
struct HandOverRecord {
  std::string File;
  std::string Copy;
  std::string CopyStamp;
};

std::string FormatRecord(const HandOverRecord& record) {
  return std::string(kJournalMark) + "\n" + record.File + "\n" + record.Copy + "\n" + record.CopyStamp + "\nEND\n";
}

// A journal cut short by a kill reads as none.
std::optional<HandOverRecord> ParseRecord(const std::string& text) {
  std::istringstream lines(text);
  std::string mark, end;
  HandOverRecord record;
  if (!std::getline(lines, mark) || mark != kJournalMark || !std::getline(lines, record.File) ||
      !std::getline(lines, record.Copy) || !std::getline(lines, record.CopyStamp) || !std::getline(lines, end) ||
      end != "END" || record.File.empty() || record.Copy.empty()) {
    return std::nullopt;
  }
  return record;
}

}  // namespace

void Say(Door& door, const std::string& text, ConsoleChannel channel) {
  ConsoleWrite(door.TheConsole(), "orvatrix: " + text, true, channel);
  ConsoleFinish(door.TheConsole());
}

std::string ServerBusyText(const RunState& state, const std::string& nothingDone) {
  return "another run is serving " + state.Context.ServerName + "; nothing " + nothingDone + ", try again later";
}

std::string CannotNowText(const std::string& work, const std::string& why, const std::string& stays) {
  return "cannot " + work + " now: " + why + "; " + stays;
}

std::string HostFailureText(const RunError& failure) {
  return std::string(failure.what()) + ": " + std::string(ErrorMessage(failure.Number())) + " (error " +
         std::to_string(failure.Number()) + ")";
}

namespace {

// The files a hand-over takes, in the order FILE holds them.
std::vector<std::string> Sources(const RunState& state) {
  return {state.Context.OutputFile, state.Context.RequestLogFile, state.Context.InputLogFile};
}

}  // namespace

// Makes a rename into the file's directory last; the file itself may be taken
// by the BBS at once.
void SyncDirectoryOf(Door& door, const std::string& file) {
  SyncFile(door, DirectoryOfDosName(file));
}

void DeleteIfPresent(Door& door, const std::string& name) {
  if (NameExists(door, name)) DeleteFile(door, name);
}

namespace {

// The rename into FILE is done: what was taken for it goes, the journal last,
// once the removals are on the disk: a taken file that came back without the
// journal would be handed over again.
void FinishHandOver(const RunState& state) {
  for (const std::string& source : Sources(state)) DeleteIfPresent(state.Context.TheDoor, TakenFileName(source));
  SyncChanges(state.Context.TheDoor);
  DeleteIfPresent(state.Context.TheDoor, HandOverJournalName(state));
}

enum class HandOverOutcome { Done, FileStillThere, NothingToDo };

// Ends the work of a hand-over that was killed after its copy was whole.
// Returns the outcome when that was all there is to do now.
std::optional<HandOverOutcome> FinishKilledHandOver(RunState& state) {
  const std::string journal = HandOverJournalName(state);
  if (!IsOrdinaryFile(state.Context.TheDoor, journal)) return std::nullopt;
  const std::optional<HandOverRecord> record = ParseRecord(ReadFileStart(state.Context.TheDoor, journal, 64 * 1024));
  if (!record) {
    // Killed while the journal was written: the copy was never renamed.
    DeleteFile(state.Context.TheDoor, journal);
    return std::nullopt;
  }
  const std::string stamp = FileNameStamp(state.Context.TheDoor, record->Copy);
  if (!stamp.empty() && stamp == record->CopyStamp) {
    if (!RenameWithoutReplacing(state.Context.TheDoor, record->Copy, record->File))
      return HandOverOutcome::FileStillThere;
    SyncDirectoryOf(state.Context.TheDoor, record->File);
    FinishHandOver(state);
    return HandOverOutcome::Done;
  }
  // The copy is FILE now (or was linked to it before a kill).
  DeleteIfPresent(state.Context.TheDoor, record->Copy);
  FinishHandOver(state);
  return std::nullopt;
}

// The taken files to hand over: those a killed hand-over left, else the
// sources as they are now, renamed away from their names.
std::vector<std::string> TakeSources(const RunState& state) {
  std::vector<std::string> taken;
  for (const std::string& source : Sources(state)) {
    if (IsOrdinaryFile(state.Context.TheDoor, TakenFileName(source))) taken.push_back(TakenFileName(source));
  }
  if (!taken.empty()) return taken;
  for (const std::string& source : Sources(state)) {
    const std::optional<uint64_t> length = ExistingFileLength(state.Context.TheDoor, source);
    if (!length || *length == 0) continue;
    // A log without its end line is no whole message; it waits for a run to close it.
    if (source != state.Context.OutputFile && !LogIsClosed(state.Context.TheDoor, source)) continue;
    RenameFile(state.Context.TheDoor, source, TakenFileName(source));
    taken.push_back(TakenFileName(source));
  }
  return taken;
}

HandOverOutcome HandOverFiles(RunState& state, const std::string& file) {
  if (const std::optional<HandOverOutcome> finished = FinishKilledHandOver(state)) return *finished;
  if (NameExists(state.Context.TheDoor, file)) return HandOverOutcome::FileStillThere;
  const std::vector<std::string> taken = TakeSources(state);
  if (taken.empty()) return HandOverOutcome::NothingToDo;

  const std::string copy = HandOverCopyName(file);
  DeleteIfPresent(state.Context.TheDoor, copy);
  AppendFile out(state.Context.TheDoor, copy);
  for (const std::string& name : taken) {
    AppendFileContents(out, state.Context.TheDoor, name);
  }
  out.Close();
  // The copy is whole on the disk, the files are taken for good and the copy
  // has its name before the journal counts the copy as whole: a take that a
  // power cut undid, in a directory not yet synced, would hand its file over twice.
  SyncChanges(state.Context.TheDoor);

  const std::string journal = HandOverJournalName(state);
  AppendToFile(state.Context.TheDoor, journal, FormatRecord({file, copy, FileNameStamp(state.Context.TheDoor, copy)}));
  SyncFile(state.Context.TheDoor, journal);

  // FILE may have appeared meanwhile; the journal then finishes the work later.
  if (!RenameWithoutReplacing(state.Context.TheDoor, copy, file)) return HandOverOutcome::FileStillThere;
  SyncDirectoryOf(state.Context.TheDoor, file);
  FinishHandOver(state);
  return HandOverOutcome::Done;
}

}  // namespace

// Takes the lock, waiting for a run that holds it; false when the wait ran out.
bool LockWaiting(RunState& state, std::chrono::milliseconds lockWait) {
  const auto giveUp = std::chrono::steady_clock::now() + lockWait;
  while (!LockServer(state)) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(kLockPoll);
  }
  return true;
}

std::string TakenFileName(const std::string& source) { return HiddenNameBeside(source, ".handing"); }
std::string HandOverCopyName(const std::string& file) { return HiddenNameBeside(file, ".part"); }
std::string HandOverJournalName(const RunState& state) {
  return HiddenNameBeside(state.Context.ServerName, ".handover");
}

int HandOver(const std::string& file, const std::string& commandLine, Door& door, std::chrono::milliseconds lockWait) {
  door.Names().Forget();
  door.Unsynced().Forget();
  if (const std::string refusal = WrongUserRefusal(door); !refusal.empty()) {
    Say(door, refusal, ConsoleChannel::Error);
    return kExitWrongUser;
  }
  RunState state(door);
  NameFilesFromCommandLine(state, commandLine);
  try {
    if (!LoadSetup(state)) {
      Say(door, std::string(kSetupFailureMessage) + "(nothing handed over)", ConsoleChannel::Error);
      return kExitSetupUnreadable;
    }
    NameLogs(state);
    if (!LockWaiting(state, lockWait)) {
      Say(door, ServerBusyText(state, "handed over"), ConsoleChannel::Error);
      return kExitServerBusy;
    }
    if (ClaimWaits(state) && !ClaimIsClean(state)) {
      Say(door,
          "a killed run of " + state.Context.ServerName +
              " left a reply for the next run to cut back; nothing handed over",
          ConsoleChannel::Error);
      return kExitServerBusy;
    }
    switch (HandOverFiles(state, file)) {
      case HandOverOutcome::FileStillThere:
        Say(door, file + " is still there (the BBS has not taken the last hand-over); nothing moved",
            ConsoleChannel::Status);
        break;
      case HandOverOutcome::Done:
      case HandOverOutcome::NothingToDo:
        break;
    }
    return kExitRegular;
  } catch (const RunError& failure) {
    Say(door, CannotNowText("hand over", HostFailureText(failure), kHandOverStays), ConsoleChannel::Error);
    return kExitKeptForLater;
  } catch (const std::bad_alloc&) {
    Say(door, CannotNowText("hand over", "out of memory", kHandOverStays), ConsoleChannel::Error);
    return kExitKeptForLater;
  }
}

}  // namespace orvatrix
