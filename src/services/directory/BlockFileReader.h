// A file read in raw blocks, for searching whole buffers: the bytes as they
// stand, up to the first Ctrl-Z (1Ah), which ends the text as it does for every
// text file of the system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace orvatrix {

class BlockFileReader {
 public:
  BlockFileReader() = default;
  ~BlockFileReader();
  BlockFileReader(const BlockFileReader&) = delete;
  BlockFileReader& operator=(const BlockFileReader&) = delete;

  // Opens the DOS name for reading; throws RunError when it cannot.
  void Open(std::string_view dosName);
  void Close();

  // Reads up to `size` bytes into `into`; 0 once the text has ended. Throws
  // RunError on a read failure.
  size_t Read(char* into, size_t size);

 private:
  std::FILE* file_ = nullptr;
  std::string hostPath_;
  bool ended_ = false;
};

}  // namespace orvatrix
