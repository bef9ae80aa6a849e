// A sample BBS with a mixed request file for loops that disturb whole runs: the
// demo setup with every reply kind, a held requester, a lettered series, a file
// split into parts, one larger than a write block, a file too large and a log
// that is pruned; and what a series
// of runs left there, compared file by file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/FaultSeam.h"

namespace orvatrix::testing {

// Copies the sample BBS into `dir` (which must exist) with the mixed request
// files REQFIL.IN (a file server) and ITEMS.IN (a database server, /XITEMS).
void PrepareMixedBbs(const std::string& dir);

// Every file below `dir`, by its path relative to it, with the taglines of
// ROTATE.TRL masked: a run that dies after taking a tagline leaves the next one
// to the rerun. ROTATE.TRL itself, whose counter moves with it, is left out.
std::map<std::string, std::string> BbsFiles(const std::string& dir);

// The first difference between two such pictures, "" when they are equal.
std::string FirstDifference(const std::map<std::string, std::string>& expected,
                            const std::map<std::string, std::string>& got);

// The two servers of the sample BBS: a file server and a database server.
inline constexpr const char* kMixedBbsServers[] = {"", "/XITEMS"};

// The writing calls a run or a hand-over may die at; a torn write dies after
// half of its bytes have reached the file.
struct CrashKind {
  DoorCall kind;
  bool torn;
  const char* name;
};
inline constexpr CrashKind kCrashKinds[] = {
    {DoorCall::Write, false, "write"},   {DoorCall::Write, true, "write (torn)"}, {DoorCall::Pwrite, false, "pwrite"},
    {DoorCall::Rename, false, "rename"}, {DoorCall::Unlink, false, "unlink"},     {DoorCall::Truncate, false, "truncate"}};

class Scratch;

// Calls `run` in a child process that dies at the `nth` call of `kind` at
// `seam` (with `torn`, a write dies after half of its bytes); the exit status
// `run` gave, kFaultSeamCrashStatus when the child died.
int DyingAt(FaultSeam& seam, DoorCall kind, uint64_t nth, const std::function<int()>& run, bool torn = false);

// A run of the server in `scratch` that dies so.
int RunDyingAt(Scratch& scratch, const std::string& commandLine, DoorCall kind, uint64_t nth, bool torn = false);

}  // namespace orvatrix::testing
