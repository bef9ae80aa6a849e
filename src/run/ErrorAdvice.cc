// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ErrorAdvice.h"

#include <cstring>

#include "run/ErrorTable.h"

namespace orvatrix {

namespace {

// The command comes last, so that it can be copied as it stands.
std::string Pointer(const RunState& state) { return "; for what to fix, run: " + CheckCommand(state); }

}  // namespace

std::string CommandForServer(const RunState& state, const std::string& option) {
  std::string command = "orvatrix " + option;
  if (state.Context.ServerName == "REQFIL") return command;
  const std::string argument = "/X" + state.Context.ServerName;
  const bool plain = argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-") == std::string::npos;
  if (plain) return command + " " + argument;
  // Quoted for a POSIX shell, so that the line can be pasted as it is.
  command += " '";
  for (char c : argument) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return command + "'";
}

std::string CheckCommand(const RunState& state) { return CommandForServer(state, "--check"); }

std::string SetupFailureAdvice(const RunState& state, const SetupLoad& load) {
  // Built by appending: GCC 12 warns of an overlap (-Wrestrict) that cannot
  // happen where a literal is put in front of a temporary string.
  std::string advice = "orvatrix: ";
  advice += kSetupFile;
  if (load.Line > 0) {
    advice += ':';
    advice += std::to_string(load.Line);
  }
  advice += ": ";
  advice += load.Why;
  advice += Pointer(state);
  return advice;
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
