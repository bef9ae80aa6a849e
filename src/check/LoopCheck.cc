// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/LoopCheck.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "platform/StateFiles.h"
#include "run/ErrorHandling.h"
#include "run/HeldReplies.h"
#include "run/Logs.h"
#include "run/Recovery.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

// The variable by which orvatrix@.service names the hand-over file.
constexpr const char* kHandOverVariable = "ORVATRIX_HAND_OVER";
// The variable by which orvatrix-fbb-server names FBB's mail file, and its default.
constexpr const char* kFbbMailVariable = "FBB_MAIL_IN";
constexpr const char* kFbbMailDefault = "/var/ax25/fbb/mail/mail.in";
constexpr const char* kFbbServerScript = "orvatrix-fbb-server";
// The variable by which FBB finds its configuration, and where it is without it.
constexpr const char* kFbbConfigVariable = "FBBCONF";
constexpr const char* kFbbConfigFile = "/etc/ax25/fbb/fbb.conf";

constexpr const char* kRunKeeps = "a run keeps its requests and ends (exit status 3) until it can";
constexpr const char* kHeldRunKeeps =
    "a run that holds a reply for it keeps its requests and ends (exit status 3) until it can";
constexpr const char* kHandOverKeeps =
    "the hand-over keeps the replies and ends (exit status 3) until it can, and the BBS gets none";

// A file (or directory) a run or a hand-over writes, what it is to them, and
// what they do when they cannot.
struct Written {
  std::string Name;
  const char* Role;
  const char* Consequence = kRunKeeps;
};

// The retired request file is not among them: the retirement renames the
// request file over it, which takes the working directory only.
std::vector<Written> WrittenFiles(const RunState& state, bool serverDirectory) {
  Door& door = state.Context.TheDoor;
  std::vector<Written> files = {
      {".", "the working directory, where a run claims the request file and keeps its journal"},
      {LockFileName(state), "the lock"},
      {state.Context.OutputFile, "the replies"},
      {kErrorLogFile, "the record of failures"},
  };
  for (const std::string& name : HoldFiles(door, state.Context.OutputFile)) {
    files.push_back({name, "held replies", kHeldRunKeeps});
  }
  if (serverDirectory) {
    const std::string& serverDir = state.Context.Setup.ServerDir;
    files.push_back({serverDir.empty() ? "." : serverDir, "the server directory"});
    files.push_back({serverDir + kRequestLogName, "the request log"});
    files.push_back({serverDir + kInputLogName, "the input log"});
  }
  // The hand-over file that the unit names; the hand-over writes its directory.
  if (const std::optional<std::string> handOver = door.Environment(kHandOverVariable); handOver && !handOver->empty()) {
    files.push_back({DirectoryOfDosName(*handOver), "the hand-over file's directory", kHandOverKeeps});
  }
  // orvatrix-fbb-server serves REQFIL only.
  if (state.Context.ServerName == "REQFIL") {
    if (const std::optional<std::string> mail = FbbServerCallMailFile(door)) {
      files.push_back({DirectoryOfDosName(*mail),
                       "FBB's mail directory, where orvatrix-fbb-server hands the replies over", kHandOverKeeps});
    }
  }
  return files;
}

// One "key = value" entry of FBB's configuration; false for a comment or a
// line without "=".
bool FbbEntry(std::string_view line, std::string& key, std::string& value) {
  const std::string_view text = TrimBlanks(line);
  const size_t equals = text.find('=');
  if (text.empty() || text.front() == '#' || equals == std::string_view::npos) return false;
  key = ToLowerAscii(TrimBlanks(text.substr(0, equals)));
  value = std::string(TrimBlanks(text.substr(equals + 1)));
  return true;
}

// Whether a "server" entry ("NAME PROGRAM description") runs the script.
bool RunsTheFbbScript(std::string_view entry) {
  const std::string_view rest = TrimLeadingBlanks(entry.substr(std::min(entry.size(), entry.find(' '))));
  const std::string_view program = rest.substr(0, rest.find(' '));
  return program == kFbbServerScript || program.ends_with(std::string("/") + kFbbServerScript);
}

}  // namespace

bool ARunIsServing(const RunState& state) {
  return FileLock::HeldElsewhere(state.Context.TheDoor, LockFileName(state));
}

std::optional<std::string> FbbServerCallMailFile(Door& door) {
  if (const std::optional<std::string> mail = door.Environment(kFbbMailVariable); mail && !mail->empty()) return mail;
  std::string fbbConfig = kFbbConfigFile;
  if (const std::optional<std::string> named = door.Environment(kFbbConfigVariable); named && !named->empty()) {
    fbbConfig = *named;
  }
  bool declared = false;
  std::string import = kFbbMailDefault;
  try {
    LineReader file;
    if (!file.OpenIfPresent(door, fbbConfig)) return std::nullopt;
    std::string line, key, value;
    while (!file.AtEnd()) {
      file.ReadLine(line, 1024);
      if (!FbbEntry(line, key, value)) continue;
      if (key == "server" && RunsTheFbbScript(value)) declared = true;
      if (key == "import" && !value.empty()) import = value;
    }
  } catch (const RunError&) {
    // A configuration this user cannot read says nothing.
    return std::nullopt;
  }
  if (!declared) return std::nullopt;
  return import;
}

void CheckTheLoop(const RunState& state, bool serverDirectory, CheckReport& report) {
  if (ARunIsServing(state)) {
    AddFinding(
        report, FindingKind::Note, LockFileName(state),
        "held: a run of " + state.Context.ServerName + " is serving now; a second run ends untouched (exit status 4)");
  }
  for (const Written& file : WrittenFiles(state, serverDirectory)) {
    if (MayWrite(state.Context.TheDoor, file.Name)) continue;
    AddFinding(report, FindingKind::Problem, file.Name,
               std::string(file.Role) + ": this user cannot write it; " + file.Consequence);
  }
}

}  // namespace orvatrix
