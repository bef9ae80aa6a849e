#include "services/directory/CaseBlindFinder.h"

#include <algorithm>
#include <cstring>

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

// Lower-case of every byte; bytes other than the ASCII capitals map to themselves.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

constexpr size_t kSingleByteChunk = 4096;

}  // namespace

CaseBlindFinder MakeCaseBlindFinder(std::string_view needle) {
  CaseBlindFinder finder;
  finder.Folded = ToLowerAscii(needle);
  const size_t length = finder.Folded.size();
  finder.Skip.fill(length == 0 ? 1 : length);
  finder.LastShift = length == 0 ? 1 : length;
  for (size_t i = 0; i + 1 < length; ++i) {
    const char c = finder.Folded[i];
    const size_t shift = length - 1 - i;
    finder.Skip[static_cast<unsigned char>(c)] = shift;
    finder.Skip[static_cast<unsigned char>(UpperAscii(c))] = shift;
  }
  if (length > 0) {
    const char last = finder.Folded[length - 1];
    finder.LastShift = finder.Skip[static_cast<unsigned char>(last)];
    finder.Skip[static_cast<unsigned char>(last)] = 0;
    finder.Skip[static_cast<unsigned char>(UpperAscii(last))] = 0;
  }
  return finder;
}

namespace {

// One byte: a plain scan for each of its cases, chunk by chunk, so that a hit of
// one case never waits for a scan of the other to the end.
const char* FindByte(char lower, const char* begin, const char* end) {
  const char upper = UpperAscii(lower);
  for (const char* chunk = begin; chunk < end;) {
    const size_t size = std::min<size_t>(kSingleByteChunk, static_cast<size_t>(end - chunk));
    const void* hit = std::memchr(chunk, lower, size);
    const size_t before = hit ? static_cast<size_t>(static_cast<const char*>(hit) - chunk) : size;
    if (upper != lower) {
      if (const void* other = std::memchr(chunk, upper, before)) hit = other;
    }
    if (hit) return static_cast<const char*>(hit);
    chunk += size;
  }
  return end;
}

}  // namespace

const char* FindCaseBlind(const CaseBlindFinder& finder, const char* begin, const char* end) {
  const std::string& needle = finder.Folded;
  const size_t length = needle.size();
  if (length == 0) return begin;
  if (static_cast<size_t>(end - begin) < length) return end;
  if (length == 1) return FindByte(needle[0], begin, end);
  const char* window = begin;
  const char* const lastWindow = end - length;
  const size_t* const skip = finder.Skip.data();
  while (window <= lastWindow) {
    // Skip until the byte under the needle's last position is its last byte.
    size_t shift;
    while ((shift = skip[static_cast<unsigned char>(window[length - 1])]) != 0) {
      window += shift;
      if (window > lastWindow) return end;
    }
    size_t i = 0;
    while (i + 1 < length && Fold(window[i]) == static_cast<unsigned char>(needle[i])) ++i;
    if (i + 1 == length) return window;
    window += finder.LastShift;
  }
  return end;
}

}  // namespace orvatrix
