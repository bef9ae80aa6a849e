#include "services/database/DatFileReader.h"

#include <cerrno>

#include "platform/DosPath.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr char kCtrlZ = 0x1A;
// A marker line that follows a line end.
constexpr std::string_view kMarkerAfterLineEnd = "\nSubject:";

}  // namespace

DatFileReader::DatFileReader(std::string_view dosName) {
  hostPath_ = HostPath(dosName);
  if (hostPath_.empty()) throw RunError(kBadFileName, "empty file name");
  errno = 0;
  file_ = std::fopen(hostPath_.c_str(), "rb");
  if (file_ == nullptr) ThrowForErrno(errno != 0 ? errno : ENOENT, hostPath_);
  // The buffer below is the only one: reads go straight into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.resize(kBlockSize);
}

DatFileReader::~DatFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool DatFileReader::Ensure(size_t count) {
  while (end_ - pos_ < count) {
    if (finished_) return false;
    const size_t unread = end_ - pos_;
    if (pos_ > 0 && unread > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, unread);
    pos_ = 0;
    end_ = unread;
    errno = 0;
    size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
      if (std::ferror(file_)) ThrowForErrno(errno != 0 ? errno : EIO, hostPath_);
      finished_ = true;
      continue;
    }
    if (const void* mark = std::memchr(buffer_.data() + end_, kCtrlZ, got)) {
      got = static_cast<size_t>(static_cast<const char*>(mark) - (buffer_.data() + end_));
      finished_ = true;
    }
    end_ += got;
  }
  return true;
}

bool DatFileReader::AtMarkerLine() {
  return Ensure(kMarkerStart.size()) && std::memcmp(buffer_.data() + pos_, kMarkerStart.data(), kMarkerStart.size()) == 0;
}

bool DatFileReader::SkipToMarkerLine() {
  if (AtMarkerLine()) return true;
  // From here on the position need not be a line start: the search includes the
  // line end before the marker.
  while (Ensure(kMarkerAfterLineEnd.size())) {
    const char* begin = buffer_.data() + pos_;
    const size_t available = end_ - pos_;
    if (const void* hit = ::memmem(begin, available, kMarkerAfterLineEnd.data(), kMarkerAfterLineEnd.size())) {
      pos_ += static_cast<size_t>(static_cast<const char*>(hit) - begin) + 1;
      return true;
    }
    // The last bytes may begin a marker that the next block completes.
    pos_ = end_ - (kMarkerAfterLineEnd.size() - 1);
  }
  pos_ = end_;
  return false;
}

}  // namespace orvatrix
