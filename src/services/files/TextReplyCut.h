// SPDX-License-Identifier: GPL-3.0-or-later
// Where a text reply is cut into "Split #" messages, found without writing it:
// the lines of the file as the reply sends them, each counted by the counting
// rule of file replies (CountLineForCut) with its written length, exactly as
// SendFileLines counts it. For a reply that carries chosen messages of the
// whole reply, and must know which lines each holds and how many there are.
//
// The cut depends on the TrailerAllowance, and with it on the length of the
// Signature's tagline, in two places only: the message that EstimatedParts
// names as the last makes room for the allowance, and EstimatedParts itself
// comes from it. Every message before the lowest EstimatedParts of two
// allowances is therefore cut the same under both; the measure follows the
// cut under each allowance from there, and tells from which message on they
// part.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/BlockReader.h"
#include "services/files/FileReplyCounter.h"

namespace orvatrix {

// The lines of a file's text as a text reply sends them, with where each lies
// in the file, held to the rule of TextCarriage.h: the file is read uncut up to
// its length at open; a Ctrl-Z that is its last byte ends the text; a line ends
// at LF, a CR right before the LF not part of it, and the last line may lack
// its line end. The text breaks the rule at an uncarried byte, a line longer
// than kLongestCarriedLine, or a file cut short since it was opened; the lines
// then end there. Memory of one block.
class TextFileLines {
 public:
  // Reads `file`, open, from its start; the reads are made uncut.
  explicit TextFileLines(BlockReader& file);

  struct Line {
    std::string_view Text;  // valid until the next call
    uint64_t Offset = 0;    // where the line begins in the file
    uint64_t End = 0;       // where the line after it begins
  };
  // The next line; false at the end of the text or where it breaks the rule.
  bool Next(Line& line);
  bool BrokeTheRule() const { return brokeTheRule_; }

 private:
  // Keeps the unread bytes at the front of the block and reads more; false
  // when no more came.
  bool ReadOn();

  BlockReader& file_;
  std::string block_;
  size_t begin_ = 0;  // the unread bytes of the block: [begin_, end_)
  size_t end_ = 0;
  uint64_t blockOffset_ = 0;  // the file offset of block_[0]
  uint64_t readTo_ = 0;
  bool textEnded_ = false;
  bool brokeTheRule_ = false;
};

// What the measure finds: whether the file goes as text at all, and if so how
// many messages its reply has.
struct TextReplyMeasure {
  bool CannotCarryAsText = false;
  // The messages of the reply cut with the counter's own allowance.
  uint32_t Messages = 1;
  // The most messages that any of the allowances gives.
  uint32_t MostMessages = 1;
  // The first message that another allowance would end elsewhere, or end
  // where this one does not; 0 when every allowance cuts every message alike.
  uint32_t FirstUnsettled = 0;
};

// Measures the text reply of `file` (open) whose counter starts as `start`
// (PartNumber 1, RunningSize 60 with the greeting, its TrailerAllowance and
// EstimatedParts), and its cut under each of `otherAllowances` (with their own
// EstimatedParts for the file's length at open).
TextReplyMeasure MeasureTextReply(BlockReader& file, const FileReplyCounter& start, float partSize,
                                  std::span<const float> otherAllowances);

}  // namespace orvatrix
