// SPDX-License-Identifier: GPL-3.0-or-later
// A run-time failure: the error number of the error table travels as an exception,
// with what the host said and the file it is about. A step that absorbs its own
// failures catches RunError there and nowhere else; everything else reaches the
// run's error handling, which names the file from the error.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvatrix {

class Door;

// Error numbers of the table that the platform layer produces.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class RunError : public std::runtime_error {
 public:
  // A failure that no file and no host error explains; `detail` says what.
  explicit RunError(int number, const std::string& detail = "");
  // A failure on a file: the errno the host gave (0 when the host gave none, as
  // for a read past the end), the DOS name the system asked for, and the host
  // path it came to. what() is the host path.
  RunError(int number, int osError, std::string dosName, std::string hostPath);

  int Number() const { return number_; }
  int OsError() const { return osError_; }
  const std::string& DosName() const { return dosName_; }
  const std::string& HostPath() const { return hostPath_; }

  // The same failure told of the file by another name: the name the user knows
  // for a hidden file the system works on in its place.
  RunError ShownAs(std::string dosName) const;

 private:
  int number_;
  int osError_ = 0;
  std::string dosName_;
  std::string hostPath_;
};

// The error number for an operating-system error code (errno) met while working on
// a file; `directoryMissing` tells a missing directory on the way (76) from a
// missing file (53).
int ErrorNumberForErrno(int osError, bool directoryMissing = false);

// Throws the RunError for errno after a failed call on `hostPath`, the host path
// of `dosName`; a missing file whose directory is missing too is 76.
[[noreturn]] void ThrowForErrno(Door& door, int osError, std::string_view dosName, const std::string& hostPath);

}  // namespace orvatrix
