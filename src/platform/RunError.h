// A run-time failure: the error number of the error table travels as an exception.
// A step that absorbs its own failures catches RunError there and nowhere else;
// everything else reaches the run's error handling.
#pragma once

#include <stdexcept>
#include <string>

namespace orvatrix {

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
  explicit RunError(int number, const std::string& detail = "")
      : std::runtime_error(detail.empty() ? "error " + std::to_string(number) : detail), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

// The error number for an operating-system error code (errno) met while working on
// a file; `directoryMissing` tells a missing directory on the way (76) from a
// missing file (53).
int ErrorNumberForErrno(int osError, bool directoryMissing = false);

// Throws the RunError for errno after a failed call on `hostPath`.
[[noreturn]] void ThrowForErrno(int osError, const std::string& hostPath);

}  // namespace orvatrix
