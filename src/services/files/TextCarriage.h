// Whether a BBS message can carry a file's bytes as text lines. A NUL loses the
// rest of its line at the BBS (at the start of a line it stops the whole
// import), other control bytes are mangled, and a line of more than 8,000
// bytes overruns a BBS's line buffer; such a file goes as 7plus instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/VectorInstructions.h"

namespace orvatrix {

// The longest line, in bytes without its line end, that goes as text.
inline constexpr uint64_t kLongestCarriedLine = 8000;

// The rule, fed the file's bytes uncut, in blocks of any size. A file cannot be
// carried as text when it holds a NUL or another control byte (00h-1Fh and
// 7Fh) other than TAB, LF, FF, CR, and a Ctrl-Z (1Ah) that is its very last
// byte; or a line longer than kLongestCarriedLine. Lines are those of the text
// file rules: a line ends at LF, and a CR right before the LF is not part of it.
class TextCarriageScan {
 public:
  // With the widest vector instructions the processor has.
  TextCarriageScan();
  // With the way built for those instructions, for tests that hold each way
  // against the plain one; Usable() is false when there is none or the
  // processor lacks them.
  explicit TextCarriageScan(VectorInstructions instructions);
  bool Usable() const { return walk_ != nullptr; }

  void Feed(std::string_view block);
  // True once the bytes so far already decide it; feeding more changes nothing.
  bool Decided() const { return cannotCarry_; }
  // The verdict for the bytes fed, taken as the whole file.
  bool CannotCarryAsText() const;

 private:
  // Takes whole windows of 64 bytes from `p` while they hold no uncarried byte;
  // returns where it stopped, `tooLong` set when a line is too long.
  using WindowWalk = const char* (*)(const char* p, const char* end, uint64_t& lineLength, bool& crLast,
                                     bool& tooLong);
  WindowWalk walk_;
  bool cannotCarry_ = false;
  // A Ctrl-Z was the last byte fed: fine only if nothing follows.
  bool ctrlZLast_ = false;
  bool crLast_ = false;
  // Bytes of the line being read so far, its line end not included.
  uint64_t lineLength_ = 0;
};

// The rule over a whole file's bytes.
bool CannotCarryAsText(std::string_view bytes);

// The rule over a file read as a text (cut at its first Ctrl-Z) by a reader
// that may read parts of it again: it takes each block at the offset where it
// was read and looks only at bytes it has not seen, up to the length at open.
// A text that ends more than one byte before that length ended at a Ctrl-Z
// that was not the last byte.
class FileCarriageCheck {
 public:
  explicit FileCarriageCheck(uint64_t lengthAtOpen) : length_(lengthAtOpen) {}
  // Takes the bytes read at `offset`; true once they show that the file cannot
  // go as text (more bytes change nothing).
  bool Refuses(uint64_t offset, std::string_view block);
  // The verdict once the text has been read to its end.
  bool CannotCarryAsText() const { return scan_.CannotCarryAsText() || seen_ + 1 < length_; }

 private:
  TextCarriageScan scan_;
  uint64_t length_;
  uint64_t seen_ = 0;
};

}  // namespace orvatrix
