// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/MatchingLines.h"

#include <cstring>

#include "platform/BlockReader.h"
#include "platform/RunError.h"
#include "platform/TextBuffer.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

// The start of the line that holds `at`: just after the line feed before it, or
// `from` when there is none in between.
const char* LineStart(const char* from, const char* at) {
  while (at > from && at[-1] != '\n') --at;
  return at;
}

// Where the line holding `at` ends: at its line feed, at the Ctrl-Z that ends
// the text inside it, or at `end`.
const char* LineEnd(const char* at, const char* end) {
  const void* lf = std::memchr(at, '\n', static_cast<size_t>(end - at));
  const char* const lineEnd = lf ? static_cast<const char*>(lf) : end;
  const void* mark = std::memchr(at, kTextEndByte, static_cast<size_t>(lineEnd - at));
  return mark ? static_cast<const char*>(mark) : lineEnd;
}

// Scans the lines in [begin, end) of raw file bytes; `end` is just after a line
// feed, or the end of the file, or the end of a line over the cap. The text ends at
// its first Ctrl-Z: a line cut by it is the line's bytes before it. Returns
// false when told to stop or at the end of the text.
bool ScanLines(const CaseBlindFinder& finder, const char* begin, const char* end,
               const std::function<AfterMatch(std::string_view)>& onMatch) {
  const size_t needleLength = finder.Folded.size();
  const char* from = begin;
  while (from < end) {
    const char* hit = needleLength == 0 ? from : FindCaseBlindInText(finder, from, end);
    if (hit == end) return true;
    const char* lineStart = LineStart(from, hit);
    const char* lineEnd = *hit == kTextEndByte ? hit : LineEnd(hit, end);
    const bool textEnds = lineEnd < end && *lineEnd == kTextEndByte;
    const char* contentEnd = lineEnd;
    // A CR right before the line feed is part of the line end, not of the line.
    if (lineEnd < end && !textEnds && contentEnd > lineStart && contentEnd[-1] == '\r') --contentEnd;
    // An empty needle takes the lines that are not empty; a needle must lie
    // wholly inside the line, not on the CR of its line end. (A hit at the
    // Ctrl-Z is none: no needle lies after it.)
    const bool matches = needleLength == 0 ? contentEnd > lineStart : hit + needleLength <= contentEnd;
    if (matches) {
      const std::string_view line(lineStart, static_cast<size_t>(contentEnd - lineStart));
      if (onMatch(line) == AfterMatch::Stop) return false;
    }
    if (textEnds) return false;
    if (lineEnd == end) return true;
    from = lineEnd + 1;
  }
  return true;
}

}  // namespace

void ForEachMatchingLine(Door& door, std::string_view dosName, const CaseBlindFinder& finder,
                         const std::function<AfterMatch(std::string_view line)>& onMatch) {
  BlockReader file;
  try {
    // The search finds the Ctrl-Z that ends the text itself, in its own pass.
    file.Open(door, dosName, /*cutAtCtrlZ=*/false);
  } catch (const RunError&) {
    return;
  }
  TextBuffer text(file, kIndexBlockSize, kIndexLineCap);
  // The buffer holds the unfinished last line of the blocks before, from
  // `keepFrom` on, and then the bytes just read. Of the bytes kept, the first
  // `withoutLineFeed` are known to hold no line feed.
  size_t keepFrom = 0;
  size_t withoutLineFeed = 0;
  try {
    for (;;) {
      text.Fill(keepFrom);
      const char* const begin = text.Data();
      const char* end = begin + text.Size();
      if (text.LineOverCap()) {
        // The line's first bytes, up to the cap, stand for it; the rest is passed over.
        if (!ScanLines(finder, begin, end, onMatch) || !text.PassOverLine()) return;
        keepFrom = withoutLineFeed = 0;
        continue;
      }
      if (!text.Ended()) {
        // Only complete lines are scanned; the unfinished one waits for the
        // next block, and with it a Ctrl-Z inside it.
        const char* const fresh = begin + withoutLineFeed;
        while (end > fresh && end[-1] != '\n') --end;
        if (end == fresh) end = begin;
      }
      if (!ScanLines(finder, begin, end, onMatch) || text.Ended()) return;
      keepFrom = static_cast<size_t>(end - begin);
      withoutLineFeed = text.Size() - keepFrom;
    }
  } catch (const RunError&) {
    // A file that cannot be read ends the scan quietly, as one that cannot be opened.
  }
}

}  // namespace orvatrix
