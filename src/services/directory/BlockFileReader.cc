#include "services/directory/BlockFileReader.h"

#include <cerrno>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {
constexpr char kCtrlZ = 0x1A;
}

BlockFileReader::~BlockFileReader() { Close(); }

void BlockFileReader::Open(std::string_view dosName) {
  Close();
  hostPath_ = HostPath(dosName);
  if (hostPath_.empty()) throw RunError(kBadFileName, "empty file name");
  errno = 0;
  file_ = std::fopen(hostPath_.c_str(), "rb");
  if (file_ == nullptr) ThrowForErrno(errno, hostPath_);
  // The caller's buffer is the only one: blocks go straight into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  ended_ = false;
}

void BlockFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ended_ = true;
}

size_t BlockFileReader::Read(char* into, size_t size) {
  if (ended_ || file_ == nullptr || size == 0) return 0;
  errno = 0;
  const size_t got = std::fread(into, 1, size, file_);
  if (got < size && std::ferror(file_)) ThrowForErrno(errno, hostPath_);
  if (got == 0) {
    ended_ = true;
    return 0;
  }
  if (const void* mark = std::memchr(into, kCtrlZ, got)) {
    ended_ = true;
    return static_cast<size_t>(static_cast<const char*>(mark) - into);
  }
  return got;
}

}  // namespace orvatrix
