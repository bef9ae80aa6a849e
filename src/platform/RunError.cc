#include "platform/RunError.h"

#include <cerrno>
#include <sys/stat.h>

namespace orvatrix {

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

void ThrowForErrno(int osError, const std::string& hostPath) {
  bool directoryMissing = false;
  if (osError == ENOENT) {
    const size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat info;
      const std::string parent = hostPath.substr(0, slash);
      directoryMissing = ::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
    }
  }
  throw RunError(ErrorNumberForErrno(osError, directoryMissing), hostPath);
}

}  // namespace orvatrix
