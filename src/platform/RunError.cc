// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RunError.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Door.h"

namespace orvatrix {

RunError::RunError(int number, const std::string& detail)
    : std::runtime_error(detail.empty() ? "error " + std::to_string(number) : detail), number_(number) {}

RunError::RunError(int number, int osError, std::string dosName, std::string hostPath)
    : std::runtime_error(hostPath.empty() ? "error " + std::to_string(number) : hostPath),
      number_(number),
      osError_(osError),
      dosName_(std::move(dosName)),
      hostPath_(std::move(hostPath)) {}

RunError RunError::ShownAs(std::string dosName) const {
  RunError shown = *this;
  shown.dosName_ = std::move(dosName);
  return shown;
}

int ErrorNumberForErrno(int osError, bool directoryMissing) {
  switch (osError) {
    case ENOENT: return directoryMissing ? kPathNotFound : kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kPathFileAccessError;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP: return kBadFileName;
    case EBADF: return kBadFileNameOrNumber;
    case ENOMEM: return kOutOfMemory;
    default: return kDeviceIoError;
  }
}

void ThrowForErrno(Door& door, int osError, std::string_view dosName, const std::string& hostPath) {
  bool directoryMissing = false;
  if (osError == ENOENT) {
    const size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat info;
      directoryMissing = door.StatPath(hostPath.substr(0, slash), info, true) != 0 || !S_ISDIR(info.st_mode);
    }
  }
  throw RunError(ErrorNumberForErrno(osError, directoryMissing), osError, std::string(dosName), hostPath);
}

}  // namespace orvatrix
