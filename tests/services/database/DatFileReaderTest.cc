// SPDX-License-Identifier: GPL-3.0-or-later
// The block reader of the subject database against a plain reading of the same
// text, with marker lines and line ends placed on every side of the buffer's
// edges.
#include "services/database/DatFileReader.h"

#include <gtest/gtest.h>

#include "platform/RunError.h"
#include "platform/HostDoor.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

constexpr size_t kBlock = DatFileReader::kBlockSize;

// The lines of a text by the rules of every text file: up to a Ctrl-Z, split at
// LF, a CR right before the LF dropped, the last line possibly without its end.
std::vector<std::string> PlainLines(std::string text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

bool IsMarker(const std::string& line) { return line.compare(0, 8, "Subject:") == 0; }

std::string ReadOneLine(DatFileReader& file) {
  std::string line;
  file.ReadLine([&](std::string_view piece) { line.append(piece); });
  return line;
}

// Every line with its marker flag, read one by one.
std::vector<std::string> LinesRead(const std::string& name) {
  HostDoor door;
  DatFileReader file(door, name);
  std::vector<std::string> lines;
  while (!file.AtEnd()) {
    const bool marker = file.AtMarkerLine();
    lines.push_back((marker ? "M|" : "-|") + ReadOneLine(file));
  }
  return lines;
}

// The marker lines, found by skipping.
std::vector<std::string> MarkersSkippedTo(const std::string& name) {
  HostDoor door;
  DatFileReader file(door, name);
  std::vector<std::string> markers;
  while (file.SkipToMarkerLine()) markers.push_back(ReadOneLine(file));
  EXPECT_TRUE(file.AtEnd());
  return markers;
}

void ExpectReadsLikePlainLines(const std::string& text, const std::string& what) {
  Scratch scratch;
  scratch.Write("TEST.DAT", text);
  std::vector<std::string> expectedLines;
  std::vector<std::string> expectedMarkers;
  for (const std::string& line : PlainLines(text)) {
    expectedLines.push_back((IsMarker(line) ? "M|" : "-|") + line);
    if (IsMarker(line)) expectedMarkers.push_back(line);
  }
  EXPECT_EQ(LinesRead("TEST.DAT"), expectedLines) << what;
  EXPECT_EQ(MarkersSkippedTo("TEST.DAT"), expectedMarkers) << what;
}

TEST(DatFileReader, SmallTexts) {
  const struct {
    std::string text;
    const char* what;
  } cases[] = {
      {"", "an empty file"},
      {"Subject: 1 A\r\nbody\r\nSubject: 2 B\r\n", "CR LF lines, a marker first"},
      {"preamble\nSubject: 1 A\nbody", "LF lines, the last without its end"},
      {"a\rb\r\nSubject:\r", "a CR inside a line, and a CR at the end without LF stays"},
      {"Subject: 1\r\nA\x1aSubject: 2\r\n", "Ctrl-Z ends the text"},
      {"Subject: 1\r\nA\r\n\x1a\r\nSubject: 2\r\n", "Ctrl-Z at a line start"},
      {"x\r\n" + std::string(40, 'y') + "\x1a\nSubject: 2\r\n", "Ctrl-Z where the search looks for markers"},
      {"\x1aSubject: 1\r\n", "Ctrl-Z first"},
      {"Subject", "a marker start cut short by the end"},
      {"x\nSubject:", "a bare marker as the last line"},
      {" Subject: 1\r\nsubject: 2\r\nSUBJECT: 3\r\nSubject 4\r\n", "lines that are no markers"},
      {"\r\n\r\nSubject:\r\n\r\n", "empty lines around an empty marker"},
      {"Re: a\r\nSubject: 1\r\n" + std::string(100, ':') + "\r\nx: Subject: 2\r\n\nSubject: 3 at 12:30\r\n" +
           std::string(3000, ':') + "\nSubject: 4\r\n\r\n:Subject: 5\r\nSubject: 6",
       "colons that begin no marker, few and then many"},
  };
  for (const auto& c : cases) ExpectReadsLikePlainLines(c.text, c.what);
}

// Marker lines and CR LF pairs that start at every offset around the first edge
// of the buffer, and long lines that span several buffers.
TEST(DatFileReader, TextsAcrossTheBufferEdges) {
  for (size_t offset = kBlock - 12; offset <= kBlock + 12; ++offset) {
    const std::string filler = std::string(offset - 2, 'a') + "\r\n";
    ExpectReadsLikePlainLines(filler + "Subject: 1 edge\r\nbody\r\n", "a marker at offset " + std::to_string(offset));
    ExpectReadsLikePlainLines(std::string(offset - 1, 'b') + "\r\nSubject: 2\r\n",
                              "a CR LF at offset " + std::to_string(offset - 1));
    ExpectReadsLikePlainLines(filler + "Subject", "a cut marker at offset " + std::to_string(offset));
    ExpectReadsLikePlainLines(filler + "\x1aSubject: 3\r\n", "a Ctrl-Z at offset " + std::to_string(offset));
    ExpectReadsLikePlainLines(std::string(offset, 'c') + "\x1a\nSubject: 4\r\n",
                              "a Ctrl-Z inside a line at offset " + std::to_string(offset));
    ExpectReadsLikePlainLines(std::string(offset - 9, 'd') + "\nSubject:\x1a" "5\r\nSubject: 6\r\n",
                              "a Ctrl-Z right after a marker at offset " + std::to_string(offset));
    ExpectReadsLikePlainLines(std::string(offset - 9, ':') + "\nSubject: 7\r\n:\r\nSubject: 8\r\n",
                              "a marker after colons only at offset " + std::to_string(offset));
  }
  const std::string longLine(3 * kBlock + 5, 'x');
  ExpectReadsLikePlainLines(longLine + "\r\nSubject:" + longLine + "\r\n" + longLine, "lines longer than the buffer");
  ExpectReadsLikePlainLines(std::string(2 * kBlock, '\r') + "\r\nSubject: 1\r\n", "a line of CRs");
}

// A Ctrl-Z placed at every offset around the first edge of the buffer (and
// once near the start), in each place of a line or a marker where it can stand,
// after plain filler and after a line of colons, which turns the search to
// looking for line end and colon together. What comes after the Ctrl-Z would
// show if it were read: markers, lines, line ends.
TEST(DatFileReader, ACtrlZEndsTheTextWhereverItStands) {
  const struct {
    std::string before;  // the text between the filler and the Ctrl-Z
    std::string after;
    const char* what;
  } cases[] = {
      {"Subj", "ect: 1\r\nSubject: 2\r\n", "in a marker start"},
      {"Subject", ": 1\r\nbody\r\n", "in place of a marker's colon"},
      {"", "Subject: 1\r\n", "right before a marker"},
      {"Subject:", " 1\r\nSubject: 2\r\n", "right after a marker's colon"},
      {"Subject: 1\r\nbody", " more\r\nSubject: 2\r\n", "in an entry line"},
      {"Subject: 1\r\nbody\r", "\nSubject: 2\r\n", "inside a CR LF"},
      {"Subject: 1\r\nbody\r\n", "\r\nSubject: 2\r\n", "right after a CR LF"},
      {"Subject: 1\r\n\r", "\n", "inside the CR LF of an empty line"},
      {"x:\nSubject", "\x1a:\nSubject: 2\n", "after a colon, two Ctrl-Zs"},
      {"\n", "\nSubject: 1\n", "between LF line ends"},
  };
  for (const char fill : {'a', ':'}) {
    std::vector<size_t> offsets = {40};
    for (size_t offset = kBlock - 12; offset <= kBlock + 12; ++offset) offsets.push_back(offset);
    for (const size_t offset : offsets) {
      for (const auto& c : cases) {
        // Filler lines, then `before`, so that the Ctrl-Z stands at `offset`.
        const std::string filler = std::string(offset - c.before.size() - 2, fill) + "\r\n";
        const std::string text = filler + c.before + "\x1a" + c.after;
        ASSERT_EQ(text.find('\x1a'), offset);
        const std::string what = std::string(c.what) + " at offset " + std::to_string(offset) + " after filler " + fill;
        ExpectReadsLikePlainLines(text, what);
        // The same text cut at its Ctrl-Z, read by the reader, reads the same.
        Scratch scratch;
        scratch.Write("WHOLE.DAT", text);
        scratch.Write("CUT.DAT", text.substr(0, offset));
        EXPECT_EQ(LinesRead("WHOLE.DAT"), LinesRead("CUT.DAT")) << what;
        EXPECT_EQ(MarkersSkippedTo("WHOLE.DAT"), MarkersSkippedTo("CUT.DAT")) << what;
      }
    }
  }
}

TEST(DatFileReader, AMissingFileIsARunError) {
  Scratch scratch;
  try {
    DatFileReader file(scratch.TheDoor(), "MISSING.DAT");
    FAIL() << "opened a missing file";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Number(), kFileNotFound);
  }
}

}  // namespace
}  // namespace orvatrix
