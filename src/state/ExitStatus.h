// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of the program, the only numbers a BBS or a unit sees of a run.
#pragma once

namespace orvatrix {

enum ExitStatus : int {
  // A regular or quiet end.
  kExitRegular = 0,
  // A run ended by the error handling.
  kExitErrorHandled = 1,
  // The setup file could not be read.
  kExitSetupUnreadable = 2,
  // Started as root in a working directory that belongs to another user: it
  // would leave files that user's runs cannot write.
  kExitWrongUser = 2,
  // Could not serve now; the requests are kept for the next run: too little
  // memory, or a failure that comes from the host (permissions, a full disk, a
  // missing directory, a lock that cannot be opened).
  kExitMemoryAbort = 3,
  kExitKeptForLater = 3,
  // Another run holds the same server; nothing was touched.
  kExitServerBusy = 4,
  // The statuses of --check.
  kCheckWouldServe = 0,
  kCheckWouldNotServe = 1,
  // A command line the program does not understand.
  kExitUsage = 64,
  // The text of --help, --version or --check could not be written out.
  kExitOutputFailed = 74,
};

}  // namespace orvatrix
