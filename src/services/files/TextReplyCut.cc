// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/TextReplyCut.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "services/files/TextCarriage.h"
#include "text/AsciiText.h"
#include "text/BbsLineGuard.h"
#include "text/UncarriedBytes.h"

namespace orvatrix {

namespace {

// Room for several of the longest lines that go as text.
constexpr size_t kLinesBlock = 256 * 1024;

}  // namespace

TextFileLines::TextFileLines(BlockReader& file) : file_(file), block_(kLinesBlock, '\0') {
  file_.CutAtCtrlZ(false);
  file_.Seek(0);
}

bool TextFileLines::ReadOn() {
  const size_t kept = end_ - begin_;
  std::memmove(block_.data(), block_.data() + begin_, kept);
  blockOffset_ += begin_;
  begin_ = 0;
  end_ = kept;
  const uint64_t length = file_.LengthAtOpen();
  const size_t room = static_cast<size_t>(std::min<uint64_t>(block_.size() - kept, length - readTo_));
  if (room == 0) return false;
  const size_t got = file_.Read(block_.data() + end_, room);
  if (got == 0) {
    // Shorter than at its open: cut short while it is read.
    brokeTheRule_ = true;
    return false;
  }
  readTo_ += got;
  end_ += got;
  if (readTo_ == length && block_[end_ - 1] == kTextEndByte) --end_;
  return true;
}

bool TextFileLines::Next(Line& line) {
  if (brokeTheRule_ || textEnded_) return false;
  const void* lineFeed;
  for (;;) {
    lineFeed = std::memchr(block_.data() + begin_, '\n', end_ - begin_);
    if (lineFeed != nullptr) break;
    // So many bytes without a line feed hold a line longer than any that goes
    // as text, even less a CR before its line feed.
    if (end_ - begin_ > kLongestCarriedLine + 1) brokeTheRule_ = true;
    if (brokeTheRule_ || !ReadOn()) break;
  }
  if (brokeTheRule_) return false;
  const char* from = block_.data() + begin_;
  size_t length = lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - from) : end_ - begin_;
  const size_t taken = length + (lineFeed != nullptr ? 1 : 0);
  if (taken == 0) {
    textEnded_ = true;
    return false;
  }
  if (lineFeed != nullptr && length > 0 && from[length - 1] == '\r') --length;
  line.Text = std::string_view(from, length);
  if (line.Text.size() > kLongestCarriedLine || HoldsUncarriedByte(line.Text)) {
    brokeTheRule_ = true;
    return false;
  }
  line.Offset = blockOffset_ + begin_;
  line.End = line.Offset + taken;
  begin_ += taken;
  if (lineFeed == nullptr) textEnded_ = true;
  return true;
}

TextReplyMeasure MeasureTextReply(BlockReader& file, const FileReplyCounter& start, float partSize,
                                  std::span<const float> otherAllowances) {
  struct Other {
    FileReplyCounter Counter;
    bool Parted = false;
  };
  const double length = static_cast<double>(file.LengthAtOpen());
  std::vector<Other> others;
  float lowestEstimate = start.EstimatedParts;
  for (const float allowance : otherAllowances) {
    FileReplyCounter counter = start;
    counter.TrailerAllowance = allowance;
    counter.EstimatedParts = EstimatedParts(length, allowance, partSize);
    lowestEstimate = std::min(lowestEstimate, counter.EstimatedParts);
    others.push_back({counter});
  }
  TextReplyMeasure measure;
  FileReplyCounter counter = start;
  // Until the part number reaches the lowest estimate no counter looks at its
  // allowance: the others are in step with this one, and take its state then.
  bool forked = others.empty();
  TextFileLines lines(file);
  TextFileLines::Line line;
  while (lines.Next(line)) {
    if (!forked && counter.PartNumber >= lowestEstimate) {
      for (Other& other : others) {
        other.Counter.PartNumber = counter.PartNumber;
        other.Counter.RunningSize = counter.RunningSize;
      }
      forked = true;
    }
    const size_t written = WrittenBodyLength(line.Text);
    const float message = counter.PartNumber;
    const bool cut = CountLineForCut(counter, written, partSize);
    if (!forked) continue;
    for (Other& other : others) {
      const bool otherCut = CountLineForCut(other.Counter, written, partSize);
      if (otherCut != cut && !other.Parted) {
        other.Parted = true;
        const uint32_t parted = static_cast<uint32_t>(message);
        if (measure.FirstUnsettled == 0 || parted < measure.FirstUnsettled) measure.FirstUnsettled = parted;
      }
    }
  }
  measure.CannotCarryAsText = lines.BrokeTheRule();
  measure.Messages = static_cast<uint32_t>(counter.PartNumber);
  measure.MostMessages = measure.Messages;
  for (const Other& other : others) {
    measure.MostMessages = std::max(measure.MostMessages, static_cast<uint32_t>(other.Counter.PartNumber));
  }
  return measure;
}

}  // namespace orvatrix
