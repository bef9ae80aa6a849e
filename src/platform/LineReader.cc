#include "platform/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {
constexpr char kCtrlZ = 0x1A;
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

void LineReader::Open(std::string_view dosName) {
  Close();
  hostPath_ = HostPath(dosName);
  if (hostPath_.empty()) throw RunError(kBadFileName, "empty file name");
  int fd;
  do {
    fd = ::open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowForErrno(errno, hostPath_);
  fd_ = fd;
  if (buffer_.size() != kBlockSize) buffer_.resize(kBlockSize);
  pos_ = end_ = 0;
  bufferOffset_ = 0;
  finished_ = false;
}

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
  finished_ = true;
}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (finished_ || fd_ < 0) return false;
  bufferOffset_ += end_;
  pos_ = end_ = 0;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) ThrowForErrno(errno, hostPath_);
  if (got == 0) {
    finished_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  if (const void* mark = std::memchr(buffer_.data(), kCtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.data());
    finished_ = true;
  }
  return pos_ < end_;
}

bool LineReader::AtEnd() { return !Fill(); }

void LineReader::ReadLine(std::string& line) {
  line.clear();
  if (!Fill()) throw RunError(kInputPastEndOfFile, hostPath_);
  do {
    const char* begin = buffer_.data() + pos_;
    const size_t available = end_ - pos_;
    if (const void* lf = std::memchr(begin, '\n', available)) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
      line.append(begin, length);
      pos_ += length + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return;
    }
    line.append(begin, available);
    pos_ = end_;
  } while (Fill());
}

void LineReader::ReadLineStart(std::string& start, size_t keep) {
  start.clear();
  if (!Fill()) throw RunError(kInputPastEndOfFile, hostPath_);
  bool inLeadingBlanks = true;
  uint64_t contentLength = 0;  // bytes of the line after its leading blanks
  // One byte more than asked is held so that a CR right before the LF can be
  // dropped from a line that fits.
  const size_t hold = keep + 1;
  do {
    const char* begin = buffer_.data() + pos_;
    const size_t available = end_ - pos_;
    const void* lf = std::memchr(begin, '\n', available);
    const size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : available;
    size_t from = 0;
    if (inLeadingBlanks) {
      while (from < length && begin[from] == ' ') ++from;
      if (from < length) inLeadingBlanks = false;
    }
    contentLength += length - from;
    if (start.size() < hold) start.append(begin + from, std::min(length - from, hold - start.size()));
    if (lf) {
      pos_ += length + 1;
      if (contentLength == start.size() && !start.empty() && start.back() == '\r') start.pop_back();
      break;
    }
    pos_ = end_;
  } while (Fill());
  if (start.size() > keep) start.resize(keep);
}

}  // namespace orvatrix
