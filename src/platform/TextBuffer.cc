// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextBuffer.h"

#include <algorithm>
#include <cstring>

#include "text/AsciiText.h"

namespace orvatrix {

TextBuffer::TextBuffer(BlockReader& file, size_t blockSize, size_t lineCap, size_t firstSize)
    : file_(file),
      blockSize_(blockSize),
      lineCap_(std::max(lineCap, blockSize)),
      firstSize_(firstSize == 0 ? blockSize : std::min(firstSize, blockSize)) {}

void TextBuffer::Reallocate(size_t capacity, size_t keepFrom) {
  std::unique_ptr<char[]> storage = std::make_unique_for_overwrite<char[]>(capacity + 1);
  storage[0] = '\n';
  if (size_ > keepFrom) std::memcpy(storage.get() + 1, data_ + keepFrom, size_ - keepFrom);
  storage_ = std::move(storage);
  data_ = storage_.get() + 1;
  capacity_ = capacity;
}

size_t TextBuffer::Fill(size_t keepFrom, uint64_t limit) {
  keptAll_ = keepFrom == 0 && size_ == capacity_ && capacity_ > 0;
  if (capacity_ == 0) {
    Reallocate(firstSize_, keepFrom);
  } else if (size_ == capacity_ && capacity_ < blockSize_) {
    Reallocate(std::min(capacity_ * 2, blockSize_), keepFrom);
  } else if (keptAll_ && capacity_ < lineCap_) {
    Reallocate(std::min(capacity_ * 2, lineCap_), keepFrom);
  } else if (keepFrom > 0 && keepFrom < size_) {
    std::memmove(data_, data_ + keepFrom, size_ - keepFrom);
  }
  offset_ += keepFrom;
  size_ -= keepFrom;
  const size_t room = static_cast<size_t>(std::min<uint64_t>(capacity_ - size_, limit));
  if (ended_ || room == 0) return 0;
  const size_t got = file_.Read(data_ + size_, room);
  if (got == 0) ended_ = true;
  size_ += got;
  return got;
}

void TextBuffer::Restart(uint64_t offset) {
  offset_ = offset;
  size_ = 0;
  ended_ = false;
  endedAtCtrlZ_ = false;
  keptAll_ = false;
}

bool TextBuffer::PassOverLine() {
  for (;;) {
    Fill(size_);
    if (size_ == 0) return false;
    const void* lf = std::memchr(data_, '\n', size_);
    const size_t lineBytes = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data_) : size_;
    // Of a file read uncut, a Ctrl-Z before the line feed ends the text.
    if (std::memchr(data_, kTextEndByte, lineBytes) != nullptr) {
      size_ = 0;
      ended_ = endedAtCtrlZ_ = true;
      return false;
    }
    if (lf != nullptr) {
      const size_t after = lineBytes + 1;
      // The bytes after the line feed stay held for the user, at the front.
      std::memmove(data_, data_ + after, size_ - after);
      offset_ += after;
      size_ -= after;
      return true;
    }
  }
}

bool TextBuffer::ResumeAfterEnd() {
  if (!ended_ || endedAtCtrlZ_ || !file_.ResumeAfterEnd()) return false;
  ended_ = false;
  return Fill(size_) > 0;
}

}  // namespace orvatrix
