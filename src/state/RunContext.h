// SPDX-License-Identifier: GPL-3.0-or-later
// What is fixed for a run once it serves: the setup, the databases, the names
// of the server's files, the banner, and the door to the host. The run driver
// fills it before the first request; every service reads it and none changes it.
#pragma once

#include <array>
#include <string>

#include "platform/Door.h"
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

// Entries at positions 1 to DatabaseEnd - 1; position 0 is never used.
using DatabaseList = std::array<DatabaseEntry, kMaxDatabases + 2>;

struct RunContext {
  explicit RunContext(Door& door) : TheDoor(door) {}

  // The door is the host's: calls through it change files, not the context.
  Door& TheDoor;

  SetupValues Setup;
  DatabaseList Databases;
  int DatabaseEnd = 1;

  std::string ServerName;
  std::string RequestFile;
  std::string OutputFile;
  std::string Banner = kBanner;
  std::string InputLogFile;
  std::string RequestLogFile;
};

}  // namespace orvatrix
