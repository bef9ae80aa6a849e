#include "check/LoopCheck.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/StateFiles.h"
#include "run/ErrorHandling.h"
#include "run/Logs.h"
#include "run/Recovery.h"
#include "run/RunServer.h"

namespace orvatrix {

namespace {

// The variable by which orvatrix@.service names the hand-over file.
constexpr const char* kHandOverVariable = "ORVATRIX_HAND_OVER";

// A file (or directory) a run or a hand-over writes, and what it is to them.
struct Written {
  std::string Name;
  const char* Role;
};

std::vector<Written> WrittenFiles(const RunState& state, bool loaded) {
  std::vector<Written> files = {
      {".", "the working directory, where a run claims the request file and keeps its journal"},
      {LockFileName(state), "the lock"},
      {state.Context.OutputFile, "the replies"},
      {RetiredName(state.Context.RequestFile), "the retired request file"},
      {kErrorLogFile, "the record of failures"},
  };
  for (const std::string& name : ListMatchingFiles(state.Context.TheDoor, "*.OUT")) {
    const std::string stem = name.substr(0, name.size() - 4);
    if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos) {
      files.push_back({name, "held replies"});
    }
  }
  if (loaded) {
    const std::string& serverDir = state.Context.Setup.ServerDir;
    files.push_back({serverDir.empty() ? "." : serverDir, "the server directory"});
    files.push_back({serverDir + kRequestLogName, "the request log"});
    files.push_back({serverDir + kInputLogName, "the input log"});
    if (IsOrdinaryFile(state.Context.TheDoor, serverDir + "ROTATE.TRL"))
      files.push_back({serverDir + "ROTATE.TRL", "the tagline counter"});
  }
  // The hand-over file that the unit names; the hand-over writes its directory.
  if (const std::optional<std::string> handOver = state.Context.TheDoor.Environment(kHandOverVariable);
      handOver && !handOver->empty()) {
    std::string_view directory, name;
    SplitDosPath(*handOver, directory, name);
    files.push_back({directory.empty() ? "." : std::string(directory), "the hand-over file's directory"});
  }
  return files;
}

}  // namespace

bool ARunIsServing(const RunState& state) {
  return FileLock::HeldElsewhere(state.Context.TheDoor, LockFileName(state));
}

void CheckTheLoop(const RunState& state, bool loaded, CheckReport& report) {
  if (const std::string refusal = WrongUserRefusal(state.Context.TheDoor); !refusal.empty()) {
    AddFinding(report, FindingKind::Problem, "orvatrix",
               refusal.substr(std::string("orvatrix: ").size()) + " (a run here as root exits 2)");
    return;
  }
  if (ARunIsServing(state)) {
    AddFinding(
        report, FindingKind::Note, LockFileName(state),
        "held: a run of " + state.Context.ServerName + " is serving now; a second run ends untouched (exit status 4)");
  }
  for (const Written& file : WrittenFiles(state, loaded)) {
    if (MayWrite(state.Context.TheDoor, file.Name)) continue;
    AddFinding(report, FindingKind::Problem, file.Name,
               std::string(file.Role) + ": this user cannot write it; a run keeps its requests and ends (exit status " +
                   "3) until it can");
  }
}

}  // namespace orvatrix
