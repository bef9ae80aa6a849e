// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/Release.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "run/ErrorAdvice.h"
#include "run/HandOver.h"
#include "run/HeldReplies.h"
#include "run/Recovery.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr const char* kReleaseStays = "every held reply stays for the next release";

// The copy of the output file with the taken replies after it, and the mark
// that the copy is whole.
std::string ReleaseCopyName(const RunState& state) { return HiddenNameBeside(state.Context.OutputFile, ".new"); }
std::string ReleaseMarkName(const RunState& state) { return HiddenNameBeside(state.Context.ServerName, ".release"); }

// The held replies taken and merged: what is said of them.
std::string Merged(const std::string& from, const HeldMessages& held, const RunState& state) {
  return "released " + from + " into " + state.Context.OutputFile + ": " + MessagesText(held) +
         "; the next hand-over gives them to the BBS";
}

// Writes the output file with the taken replies after it beside it, makes it
// durable, marks it whole, and renames it over the output file; then the taken
// file and the mark go.
void MergeTaken(RunState& state) {
  Door& door = state.Context.TheDoor;
  const std::string copy = ReleaseCopyName(state);
  const std::string mark = ReleaseMarkName(state);
  DeleteIfPresent(door, copy);
  AppendFile out(door, copy);
  if (IsOrdinaryFile(door, state.Context.OutputFile)) AppendFileContents(out, door, state.Context.OutputFile);
  AppendFileContents(out, door, ReleaseTakenName(state));
  out.Close();
  SyncFile(door, copy);
  CreateIfMissing(door, mark);
  SyncDirectoryOf(door, mark);
  RenameFile(door, copy, state.Context.OutputFile);
  SyncDirectoryOf(door, state.Context.OutputFile);
  DeleteFile(door, ReleaseTakenName(state));
  DeleteFile(door, mark);
}

// Ends the work of a release that was killed; the line that says so, or ""
// when none was left.
std::string FinishKilledRelease(RunState& state) {
  Door& door = state.Context.TheDoor;
  const std::string taken = ReleaseTakenName(state);
  if (NameExists(door, ReleaseMarkName(state))) {
    if (!NameExists(door, ReleaseCopyName(state))) {
      // The copy is the output file now: the taken replies are in it.
      DeleteIfPresent(door, taken);
      DeleteFile(door, ReleaseMarkName(state));
      return "";
    }
    DeleteFile(door, ReleaseMarkName(state));
  }
  if (!IsOrdinaryFile(door, taken)) {
    DeleteIfPresent(door, ReleaseCopyName(state));
    return "";
  }
  const HeldMessages held = ReadHeldMessages(door, taken);
  MergeTaken(state);
  return Merged("the replies an interrupted release had taken", held, state);
}

// The hold files to release: the one of `partSize` when it is there, or all.
std::vector<std::string> FilesToRelease(Door& door, const std::string& partSize, const RunState& state) {
  if (partSize.empty() || partSize == kReleaseAll) return HoldFiles(door, state.Context.OutputFile);
  const std::string name = partSize + ".OUT";
  // A server named like a part size has an output file that looks held.
  if (!IsOrdinaryFile(door, name) || ToUpperAscii(name) == ToUpperAscii(state.Context.OutputFile)) return {};
  return {name};
}

// The first of the files that belongs to another user than this one, with its
// owner; nothing when this user owns them all.
std::optional<std::pair<std::string, unsigned>> FileOfAnotherUser(Door& door, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const std::optional<unsigned> owner = FileOwner(door, file);
    if (owner && *owner != door.EffectiveUser()) return std::make_pair(file, *owner);
  }
  return std::nullopt;
}

// The command of this release, as another user is to run it.
std::string ReleaseCommand(const RunState& state, const std::string& partSize) {
  return CommandForServer(state, partSize.empty() ? "--release" : "--release " + partSize);
}

// Refuses, with the line that says so, when a file the release would take
// (`files` and its own) or replace belongs to another user: the output file
// made anew would be this user's, and the runs of its owner could no longer
// write it. Asked before the lock, whose file would be this user's too.
bool RefusedForAnotherUsersFiles(const RunState& state, const std::string& partSize,
                                 const std::vector<std::string>& files) {
  Door& door = state.Context.TheDoor;
  std::vector<std::string> touched = {LockFileName(state), state.Context.OutputFile, ReleaseTakenName(state)};
  touched.insert(touched.end(), files.begin(), files.end());
  const auto other = FileOfAnotherUser(door, touched);
  if (!other) return false;
  const std::string owner = UserNameText(door, other->second);
  Say(door,
      other->first + " belongs to " + owner + ", not to this user: release as that user, for example sudo -u " +
          owner + " " + ReleaseCommand(state, partSize),
      ConsoleChannel::Error);
  return true;
}

// Releases what was asked for, under the lock; the exit status.
int ReleaseLocked(RunState& state, const std::string& partSize) {
  Door& door = state.Context.TheDoor;
  if (ClaimWaits(state)) {
    Say(door,
        "a run of " + state.Context.ServerName + " left its claim for the next run (killed, or waiting for the " +
            "BBS to finish a message), which cuts " + state.Context.OutputFile +
            " back to where that run was: nothing released; release after the next run",
        ConsoleChannel::Error);
    return kExitServerBusy;
  }
  const std::vector<std::string> files = FilesToRelease(door, partSize, state);
  const bool interrupted = IsOrdinaryFile(door, ReleaseTakenName(state)) || NameExists(door, ReleaseMarkName(state));
  if (files.empty() && !interrupted) {
    Say(door,
        partSize.empty() || partSize == kReleaseAll ? "no held replies here; nothing released"
                                                    : "no " + partSize + ".OUT here; nothing released",
        ConsoleChannel::Status);
    return kExitRegular;
  }
  // A hold file a run made while this release waited for the lock.
  if (RefusedForAnotherUsersFiles(state, partSize, files)) return kExitWrongUser;
  if (const std::string finished = FinishKilledRelease(state); !finished.empty()) {
    Say(door, finished, ConsoleChannel::Status);
  }
  for (const std::string& file : files) {
    const HeldMessages held = ReadHeldMessages(door, file);
    RenameFile(door, file, ReleaseTakenName(state));
    MergeTaken(state);
    Say(door, Merged(file, held, state), ConsoleChannel::Status);
  }
  return kExitRegular;
}

}  // namespace

std::string ReleaseTakenName(const RunState& state) { return HiddenNameBeside(state.Context.ServerName, ".held"); }

int Release(const std::string& partSize, const std::string& commandLine, Door& door,
            std::chrono::milliseconds lockWait) {
  door.Names().Forget();
  RunState state(door);
  NameFilesFromCommandLine(state, commandLine);
  if (const std::string refusal = WrongUserRefusal(door, ReleaseCommand(state, partSize)); !refusal.empty()) {
    Say(door, refusal, ConsoleChannel::Error);
    return kExitWrongUser;
  }
  try {
    if (RefusedForAnotherUsersFiles(state, partSize, FilesToRelease(door, partSize, state))) return kExitWrongUser;
    if (!LockWaiting(state, lockWait)) {
      Say(door, ServerBusyText(state, "released"), ConsoleChannel::Error);
      return kExitServerBusy;
    }
    return ReleaseLocked(state, partSize);
  } catch (const RunError& failure) {
    Say(door, CannotNowText("release", HostFailureText(failure), kReleaseStays), ConsoleChannel::Error);
    return kExitKeptForLater;
  } catch (const std::bad_alloc&) {
    Say(door, CannotNowText("release", "out of memory", kReleaseStays), ConsoleChannel::Error);
    return kExitKeptForLater;
  }
}

}  // namespace orvatrix
