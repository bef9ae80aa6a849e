// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/EitherByteSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace orvatrix {
namespace {

constexpr VectorInstructions kWays[] = {VectorInstructions::Plain, VectorInstructions::Sse2,
                                         VectorInstructions::Sse42, VectorInstructions::Avx2,
                                         VectorInstructions::Avx512, VectorInstructions::Neon};

// The first place from `from` on that holds either byte, one byte at a time.
const char* FirstOfEither(const char* from, const char* end, char one, char other) {
  for (; from < end; ++from) {
    if (*from == one || *from == other) return from;
  }
  return nullptr;
}

// Every way, and the chosen one, on the buffer [begin, end) against the byte by
// byte reading of it.
void ExpectEveryWayFinds(const char* begin, const char* end, char one, char other, const std::string& what) {
  const char* const expected = FirstOfEither(begin, end, one, other);
  for (const VectorInstructions way : kWays) {
    const char* found = begin - 1;
    if (!FindEitherByteWith(way, begin, end, one, other, found)) continue;
    EXPECT_EQ(found, expected) << what << ", way " << static_cast<int>(way);
  }
  EXPECT_EQ(FindEitherByte(begin, end, one, other), expected) << what;
}

// Buffers held in their own allocation, exactly as long as asked, so that the
// sanitizer sees a read past either end.
std::unique_ptr<char[]> Buffer(size_t size, char fill) {
  auto buffer = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::fill(buffer.get(), buffer.get() + size, fill);
  return buffer;
}

TEST(EitherByteSearch, EveryWayFindsEitherByteAtEveryPlace) {
  // Either byte alone, and both (the earlier first), at every place of buffers
  // around the vector widths and the steps of four vectors, and both bytes
  // just outside the buffer; for two bytes one bit apart (':' and Ctrl-Z),
  // which the vector ways find with one compare, and two that are not.
  const struct {
    char one, other;
  } pairs[] = {{':', '\x1a'}, {':', '\n'}};
  for (const auto [one, other] : pairs) {
    for (size_t size = 0; size <= 300; ++size) {
      auto buffer = Buffer(size + 2, 'x');
      char* const begin = buffer.get() + 1;
      char* const end = begin + size;
      begin[-1] = one;
      end[0] = other;
      ExpectEveryWayFinds(begin, end, one, other, "neither, size " + std::to_string(size));
      for (size_t at = 0; at < size; ++at) {
        for (const char byte : {one, other}) {
          begin[at] = byte;
          ExpectEveryWayFinds(begin, end, one, other, "one at " + std::to_string(at) + ", size " + std::to_string(size));
          if (at + 1 < size) {
            begin[size - 1] = byte == one ? other : one;
            ExpectEveryWayFinds(begin, end, one, other,
                                "both at " + std::to_string(at) + ", size " + std::to_string(size));
            begin[size - 1] = 'x';
          }
          begin[at] = 'x';
        }
      }
    }
  }
}

TEST(EitherByteSearch, BytesThatLookLikeTheSearchedOnes) {
  // Bytes next to the searched ones in value, with the high bit set, one bit
  // away from either of two bytes one bit apart, and NUL, which the masked
  // tail load reads for the bytes it leaves out.
  const struct {
    char one, other;
    std::string text;
  } cases[] = {
      {':', '\x1a', std::string(70, ';') + std::string(70, '9') + "\xba\x9a\x1b\x19" + std::string(100, '\0')},
      {'\0', '\x1a', std::string(70, '\x01') + std::string(3, '\0')},
      {'\xff', '\x80', std::string(130, '\x7f') + "\xfe\x81\xff"},
      {'\n', '\n', std::string(65, 'a') + "\n"},
      {'\n', '\x1a', std::string(40, '\x0b') + std::string(40, '\x1b') + "\x2a\x4a\x8a\x0e\x02\x3a\x5a\x9a" +
                         std::string(70, '\x1e') + "\x1a"},
      {'\0', '\x80', std::string(70, '\x81') + std::string(70, '\x01') + "\x40\xc0\x80"},
  };
  for (const auto& c : cases) {
    for (size_t from = 0; from < c.text.size(); ++from) {
      for (const size_t cut : {size_t{0}, size_t{1}, size_t{3}}) {
        if (from + cut > c.text.size()) continue;
        auto buffer = Buffer(c.text.size() - from - cut, 'x');
        std::copy(c.text.begin() + static_cast<ptrdiff_t>(from), c.text.end() - static_cast<ptrdiff_t>(cut),
                  buffer.get());
        ExpectEveryWayFinds(buffer.get(), buffer.get() + c.text.size() - from - cut, c.one, c.other,
                            "from " + std::to_string(from) + " cut " + std::to_string(cut));
      }
    }
  }
}

}  // namespace
}  // namespace orvatrix
