#include "run/ErrorAdvice.h"

#include <cstring>

#include "run/ErrorTable.h"

namespace orvatrix {

namespace {

// The command comes last, so that it can be copied as it stands.
std::string Pointer(const RunState& state) { return "; for what to fix, run: " + CheckCommand(state); }

}  // namespace

std::string CheckCommand(const RunState& state) {
  if (state.Context.ServerName == "REQFIL") return "orvatrix --check";
  const std::string argument = "/X" + state.Context.ServerName;
  const bool plain = argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-") == std::string::npos;
  if (plain) return "orvatrix --check " + argument;
  // Quoted for a POSIX shell, so that the line can be pasted as it is.
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "orvatrix --check " + quoted + "'";
}

std::string SetupFailureAdvice(const RunState& state, const SetupLoad& load) {
  std::string place = kSetupFile;
  if (load.Line > 0) place += ":" + std::to_string(load.Line);
  return "orvatrix: " + place + ": " + load.Why + Pointer(state);
}

std::string RunErrorAdvice(const RunState& state, const RunError& failure, bool kept) {
  const std::string place = failure.DosName().empty() ? "" : failure.DosName() + ": ";
  return "orvatrix: " + place + ErrorNumberText(failure.Number()) +
         (kept ? " stopped the run; the requests are kept for the next run" : " ended the run") + Pointer(state);
}

std::string HostReasonLine(const RunError& failure) {
  if (failure.OsError() == 0 || failure.HostPath().empty()) return "";
  return "orvatrix: " + failure.HostPath() + ": " + std::strerror(failure.OsError());
}

}  // namespace orvatrix
