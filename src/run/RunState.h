// SPDX-License-Identifier: GPL-3.0-or-later
// The whole of a run as its driver holds it: the fixed context, the request
// being served, the reply writer, and what only the driver keeps (the open
// request file and request log, the log line, the console's cursor, and the
// claim and journal that recovery works from). Only run/ and check/ see it;
// every other operation takes the records it needs.
#pragma once

#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/StateFiles.h"
#include "reply/ReplyWriter.h"
#include "run/JournalRecord.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// What the run keeps on disk so that a killed run's successor finishes its work
// exactly once: the lock of the server, the claimed request file, and the journal
// of how far the claimed file has been served.
struct RecoveryState {
  FileLock ServerLock;
  // The hidden name the request file was claimed under; "" before the claim.
  std::string ClaimedFile;
  // Whether this run continues a claimed file that an earlier run left.
  bool Resuming = false;
  RecordFile Journal;
  // The journal record last written (or found when resuming), with the
  // checkpoint it carries.
  JournalRecord Record;
  // Where the claimed file is left for a later run because the BBS may still be
  // writing it; nothing when the file is retired.
  std::optional<uint64_t> WaitAt;
  // How many runs in a row have failed, for the host's reasons, at the message
  // the record found when resuming points to.
  uint64_t FailuresAt = 0;
  int Failures = 0;
};

struct RunState {
  explicit RunState(Door& door) : Context(door), Writer(door, Context.OutputFile) {}

  RunContext Context;
  // The request being served, overwritten message by message, and the outcome
  // its service gave.
  Request Current;
  Outcome Answered;
  ReplyWriter Writer;

  std::string LogLine;
  std::string StatusLine;
  // The request log, open from this run's first entry until the log is closed
  // with "/EX" (or the run ends), so that an entry costs one write. While it is
  // open the log does not end with "/EX" and needs no look.
  AppendFile RequestLog;
  int SavedCursorRow = 25;
  int SavedCursorColumn = 1;

  // The request file, open for the whole loop; read by the request reader only.
  LineReader RequestReader;
  // Whether a service is answering the current request: a failure then leaves an
  // unfinished reply behind, which the error handling removes.
  bool ServingReply = false;

  RecoveryState Recovery;
};

}  // namespace orvatrix
