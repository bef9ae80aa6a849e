#include "platform/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/FaultSeam.h"
#include "platform/RunError.h"
#include "text/AsciiText.h"

namespace orvatrix {


LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

void LineReader::Open(std::string_view dosName) {
  Close();
  fd_ = OpenDosName(dosName, O_RDONLY, hostPath_);
  StartReading();
}

bool LineReader::OpenIfPresent(std::string_view dosName) {
  try {
    Open(dosName);
  } catch (const RunError& failure) {
    if (failure.Number() == kFileNotFound || failure.Number() == kPathNotFound) return false;
    throw;
  }
  return true;
}

void LineReader::OpenOrdinary(std::string_view dosName) {
  Close();
  uint64_t length = 0;
  fd_ = OpenDosOrdinaryFile(dosName, hostPath_, length);
  StartReading();
}

void LineReader::StartReading() {
  pos_ = end_ = 0;
  bufferOffset_ = 0;
  finished_ = false;
  ctrlZ_ = false;
}

void LineReader::Seek(uint64_t offset) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "seek in a file that is not open");
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowForErrno(errno, hostPath_);
  bufferOffset_ = offset;
  pos_ = end_ = 0;
  finished_ = false;
  ctrlZ_ = false;
}

bool LineReader::ResumeAfterEnd() {
  if (fd_ < 0 || ctrlZ_ || pos_ < end_) return pos_ < end_;
  finished_ = false;
  return Fill();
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
  if (capacity_ == 0 || (end_ == capacity_ && capacity_ < kBlockSize)) {
    capacity_ = capacity_ == 0 ? kFirstBlockSize : std::min(capacity_ * 2, kBlockSize);
    buffer_.reset(new char[capacity_]);
  }
  pos_ = end_ = 0;
  ssize_t got;
  do {
    got = FailsHere(DoorCall::Read) ? -1 : ::read(fd_, buffer_.get(), capacity_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) ThrowForErrno(errno, hostPath_);
  if (got == 0) {
    finished_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  if (const void* mark = std::memchr(buffer_.get(), kTextEndByte, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.get());
    finished_ = true;
    ctrlZ_ = true;
  }
  return pos_ < end_;
}

bool LineReader::AtEnd() { return !Fill(); }

void LineReader::ReadLine(std::string& line) { ReadLineKeeping(line, std::string::npos, false); }

bool LineReader::ReadLine(std::string& line, size_t limit) { return ReadLineKeeping(line, limit, false); }

void LineReader::ReadLineStart(std::string& start, size_t keep) { ReadLineKeeping(start, keep, true); }

bool LineReader::ReadLineKeeping(std::string& line, size_t keep, bool dropLeadingBlanks) {
  line.clear();
  if (!Fill()) throw RunError(kInputPastEndOfFile, hostPath_);
  bool inLeadingBlanks = dropLeadingBlanks;
  uint64_t contentLength = 0;  // bytes of the line after any dropped blanks
  // One byte more than asked is held so that a CR right before the LF can be
  // dropped from a line that fits.
  const size_t hold = keep == std::string::npos ? keep : keep + 1;
  bool endedByLineFeed = false;
  do {
    const char* begin = buffer_.get() + pos_;
    const size_t available = end_ - pos_;
    const void* lf = std::memchr(begin, '\n', available);
    const size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : available;
    size_t from = 0;
    if (inLeadingBlanks) {
      while (from < length && begin[from] == ' ') ++from;
      if (from < length) inLeadingBlanks = false;
    }
    contentLength += length - from;
    if (line.size() < hold) line.append(begin + from, std::min(length - from, hold - line.size()));
    if (lf) {
      pos_ += length + 1;
      endedByLineFeed = true;
      break;
    }
    pos_ = end_;
  } while (Fill());
  if (endedByLineFeed && contentLength == line.size() && !line.empty() && line.back() == '\r') {
    line.pop_back();
    --contentLength;
  }
  if (line.size() > keep) line.resize(keep);
  return contentLength == line.size();
}

}  // namespace orvatrix
