// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LineReader.h"

#include <algorithm>
#include <cstring>

#include "platform/RunError.h"

namespace orvatrix {

void LineReader::Open(Door& door, std::string_view dosName) {
  file_.Open(door, dosName);
  text_.Restart(0);
  pos_ = 0;
}

bool LineReader::OpenIfPresent(Door& door, std::string_view dosName) {
  try {
    Open(door, dosName);
  } catch (const RunError& failure) {
    if (failure.Number() == kFileNotFound || failure.Number() == kPathNotFound) return false;
    throw;
  }
  return true;
}

void LineReader::OpenOrdinary(Door& door, std::string_view dosName) {
  file_.OpenOrdinary(door, dosName);
  text_.Restart(0);
  pos_ = 0;
}

void LineReader::Seek(uint64_t offset) {
  file_.Seek(offset);
  text_.Restart(offset);
  pos_ = 0;
}

bool LineReader::ResumeAfterEnd() {
  if (pos_ < text_.Size()) return true;
  if (!text_.ResumeAfterEnd()) return false;
  pos_ = 0;
  return true;
}

void LineReader::Close() {
  file_.Close();
  text_.Restart(0);
  pos_ = 0;
}

bool LineReader::Fill() {
  if (pos_ < text_.Size()) return true;
  if (!file_.IsOpen()) return false;
  text_.Fill(pos_);
  pos_ = 0;
  return text_.Size() > 0;
}
bool LineReader::AtEnd() { return !Fill(); }

void LineReader::ReadLine(std::string& line) { ReadLineKeeping(line, std::string::npos, false); }

bool LineReader::ReadLine(std::string& line, size_t limit) { return ReadLineKeeping(line, limit, false); }

void LineReader::ReadLineStart(std::string& start, size_t keep) { ReadLineKeeping(start, keep, true); }

bool LineReader::ReadLineKeeping(std::string& line, size_t keep, bool dropLeadingBlanks) {
  line.clear();
  if (!Fill()) throw RunError(kInputPastEndOfFile, 0, file_.DosName(), file_.HostName());
  bool inLeadingBlanks = dropLeadingBlanks;
  uint64_t contentLength = 0;  // bytes of the line after any dropped blanks
  // One byte more than asked is held so that a CR right before the LF can be
  // dropped from a line that fits.
  const size_t hold = keep == std::string::npos ? keep : keep + 1;
  bool endedByLineFeed = false;
  do {
    const char* begin = text_.Data() + pos_;
    const size_t available = text_.Size() - pos_;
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
    pos_ = text_.Size();
  } while (Fill());
  if (endedByLineFeed && contentLength == line.size() && !line.empty() && line.back() == '\r') {
    line.pop_back();
    --contentLength;
  }
  if (line.size() > keep) line.resize(keep);
  return contentLength == line.size();
}

}  // namespace orvatrix
