// The one run-wide state: the setup, the databases, the run-wide names and the one
// request. RunServer owns it; every operation takes it by reference.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Door.h"
#include "platform/LineReader.h"
#include "platform/StateFiles.h"
#include "state/Limits.h"
#include "state/MessageTexts.h"

namespace orvatrix {

struct SetupValues {
  std::string ReplyFrom;
  std::string BbsCall;
  float SizeLimit = kSizeLimitFloor;
  float PartSize = kPartSizeFloor;
  std::string ServerDir;
  float DatabaseCount = 0;
};

struct DatabaseEntry {
  std::string Name;
  std::string Path;
  std::string Description;
};

using DatabaseList = std::array<DatabaseEntry, kMaxDatabases + 2>;

struct RequestRecord {
  std::string Sender;
  std::string ReturnAddress;
  std::string SenderName;
  std::string Subject;
  std::string FirstBodyLine;
  std::string ReplyHeader;
  std::array<std::string, 7> Words;
  std::string Number;
  float SizeLimit = 0;
  float PartSize = 0;
  int Hold = 0;
  std::string Result = kResultOk;
};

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
  // The journal record last written (or found when resuming), and how many runs
  // in a row have failed, for the host's reasons, at the message it points to.
  std::string LastRecord;
  // Where the claimed file is left for a later run because the BBS may still be
  // writing it; nothing when the file is retired.
  std::optional<uint64_t> WaitAt;
  uint64_t FailuresAt = 0;
  int Failures = 0;
};

struct RunState {
  explicit RunState(Door& door) : TheDoor(door) {}

  Door& TheDoor;

  SetupValues Setup;
  DatabaseList Databases;
  int DatabaseEnd = 1;

  std::string ServerName;
  std::string RequestFile;
  std::string OutputFile;
  std::string Banner = kBanner;
  std::string Signature = kBanner;
  std::string LogLine;
  std::string StatusLine;
  std::string InputLogFile;
  std::string RequestLogFile;
  // The request log, open from this run's first entry until the log is closed
  // with "/EX" (or the run ends), so that an entry costs one write. While it is
  // open the log does not end with "/EX" and needs no look.
  AppendFile RequestLog;
  int SavedCursorRow = 25;
  int SavedCursorColumn = 1;

  RequestRecord Request;

  // The request file, open for the whole loop; read by the request reader and
  // the batch service only.
  LineReader RequestReader;
  // The reply being written. On the output file it stays open from one reply to
  // the next until the requests are served (only this run writes the output
  // meanwhile); on any other file only while a reply is written.
  AppendFile ReplyDestination;
  // Whether a service is answering the current request: a failure then leaves an
  // unfinished reply behind, which the error handling removes.
  bool ServingReply = false;

  RecoveryState Recovery;
};

}  // namespace orvatrix
