// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a BBS message can carry a file's bytes as text lines. A NUL loses the
// rest of its line at the BBS (at the start of a line it stops the whole
// import), other control bytes are mangled, and a line of more than 8,000
// bytes overruns a BBS's line buffer; such a file goes as 7plus instead.
//
// The rule. A file cannot be carried as text when it holds an uncarried byte
// (IsUncarriedByte: a control byte other than TAB, LF, FF and CR, or DEL)
// other than a Ctrl-Z that is its very last byte; or a line longer than
// kLongestCarriedLine. Lines are those of the text file rules: a line ends at
// LF, and a CR right before the LF is not part of it. The file sender applies
// the rule to the text it reads, in the same pass that sends it.
#pragma once

#include <cstdint>

namespace orvatrix {

// The longest line, in bytes without its line end, that goes as text.
inline constexpr uint64_t kLongestCarriedLine = 8000;

// What one sending of a file as text finds out by the rule. The sender reads
// the file uncut up to its length at open and refuses any Ctrl-Z but a last
// byte itself; a text that ends more than one byte before that length was cut
// short while it was read.
class FileCarriageCheck {
 public:
  explicit FileCarriageCheck(uint64_t lengthAtOpen) : length_(lengthAtOpen) {}
  // The sender saw an uncarried byte or a line too long: it sends no further.
  void Refuse() { refused_ = true; }
  bool Refused() const { return refused_; }
  // The sender has read the text up to file offset `end`.
  void ReadUpTo(uint64_t end) { readUpTo_ = end > readUpTo_ ? end : readUpTo_; }
  // The verdict once the text has been sent to its end, or refused.
  bool CannotCarryAsText() const { return refused_ || readUpTo_ + 1 < length_; }

 private:
  uint64_t length_;
  uint64_t readUpTo_ = 0;
  bool refused_ = false;
};

}  // namespace orvatrix
