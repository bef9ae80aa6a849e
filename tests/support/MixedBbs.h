// SPDX-License-Identifier: GPL-3.0-or-later
// A sample BBS with a mixed request file for loops that disturb whole runs: the
// demo setup with every reply kind, a held requester, a lettered series, a file
// split into parts, one larger than a write block, a file too large and a log
// that is pruned; what a series of runs left there, compared file by file and
// message by message; and the BBS's side of a hand-over.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/FaultSeam.h"

namespace orvatrix::testing {

class Scratch;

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

// The messages of a text of BBS messages (a reply file, a log, a hand-over
// file), each with how often it stands there: a reply message whole, and each
// line of a log message after its three header lines (a log a killed
// hand-over left may come with the next run's entries in one message). What
// follows the last end line counts as "<torn> ..." when it is not a log's.
std::map<std::string, int> CountMessages(const std::string& text);

// The messages of a picture of the BBS (BbsFiles): of every reply file (a
// ".OUT" in the BBS directory) and every request log.
std::map<std::string, int> BbsMessages(const std::map<std::string, std::string>& files);

// How many messages stand more often than expected, and how many less (a log's
// separator lines aside).
struct MessageDifference {
  int Doubled = 0;
  int Lost = 0;
};
MessageDifference CompareMessages(const std::map<std::string, int>& expected, const std::map<std::string, int>& got);

// The file the hand-over loops hand over to, which the BBS imports and deletes.
inline constexpr const char* kHandOverFile = "OUTBOX.IMP";

// A hand-over of the server in `scratch` to kHandOverFile, waiting 100 ms for a run.
int HandOverNow(Scratch& scratch, const std::string& server);

// A run that serves one more request, exported after the first run; `where`
// names the case when it fails.
void ServeAnother(Scratch& scratch, const std::string& server, const std::string& where);

// Hands over and lets the BBS import and delete the file, until a hand-over has
// nothing to give; what the BBS imported, in order.
std::string HandOverUntilEmpty(Scratch& scratch, const std::string& server, const std::string& where);

// The writing calls and syncs a run or a hand-over may die at; a torn write
// dies after half of its bytes have reached the file.
struct CrashKind {
  DoorCall kind;
  bool torn;
  const char* name;
};
inline constexpr CrashKind kCrashKinds[] = {
    {DoorCall::Write, false, "write"},         {DoorCall::Write, true, "write (torn)"}, {DoorCall::Pwrite, false, "pwrite"},
    {DoorCall::Rename, false, "rename"},       {DoorCall::Unlink, false, "unlink"},     {DoorCall::Truncate, false, "truncate"},
    {DoorCall::Fsync, false, "fsync"},         {DoorCall::Fdatasync, false, "fdatasync"}};

// Calls `run` in a child process that dies at the `nth` call of `kind` at
// `seam` (with `torn`, a write dies after half of its bytes); the exit status
// `run` gave, kFaultSeamCrashStatus when the child died.
int DyingAt(FaultSeam& seam, DoorCall kind, uint64_t nth, const std::function<int()>& run, bool torn = false);

// A run of the server in `scratch` that dies so.
int RunDyingAt(Scratch& scratch, const std::string& commandLine, DoorCall kind, uint64_t nth, bool torn = false);

}  // namespace orvatrix::testing
