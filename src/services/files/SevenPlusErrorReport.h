// SPDX-License-Identifier: GPL-3.0-or-later
// Error reports in a message body: when a 7plus reply arrives with code lines
// lost or damaged, the requester's decoder writes NAME.ERR, which lists them,
// and the requester sends it back as message text:
//
//    go_text. RANDOM.ERR
//   7PLUS error report: RANDOM.BIN 045 20000
//   02
//   008 FFF
//   04
//   003 005 FFF
//   [5E2408CA]
//   00
//   CRC 11AA
//    stop_text.
//
// The header gives the 8.3 name of the part headers, the code lines a part (hex),
// an optional "/long name/" and the file size (decimal). Then, for each part with
// lines lost, its number and its lost line numbers (from 0 within the part), all
// hex, ended by FFF; the list ends at a word worth 0 where a part number would
// come: the "[date]" word (the date field of the parts' footers, hex) or "00".
// Words are read as words: line breaks, the case of hex digits and leading
// zeros do not matter. The check line covers the lines from the header through
// the one before it (SevenPlusTextCheck).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvatrix {

// Why a report cannot be used.
enum class ErrorReportFault {
  None,
  // The check line does not match the lines: the report was damaged on its way.
  CheckWrong,
  // The frame ends (its end line, another frame, the end of the body) before a
  // check line: lines of the report were lost.
  NoCheckLine,
  // A header field or a word that the format does not allow, the header
  // missing, or a list that does not end.
  Malformed,
  // More words than any report of a 7plus file can hold (255 parts of 512 lines).
  TooLarge,
};

// The lines of one part that a report lists, increasing, each below 512.
struct SevenPlusLostLines {
  uint32_t Part = 0;
  std::vector<uint16_t> Lines;
};

struct SevenPlusErrorReport {
  // The 8.3 name as written (upper case from classic decoders): at most 12
  // characters, each 21h-7Eh.
  std::string Name;
  // The long name between the slashes, at most 60 bytes, or "".
  std::string LongName;
  uint32_t LinesPerPart = 0;  // 1 to 512
  uint64_t Size = 0;          // above 0
  // The date field (12 hex digits from some builds), 0 when the report gives
  // none ("[0]" or no date word).
  uint64_t Date = 0;
  // By increasing part, none empty; a part or line listed twice is listed once.
  std::vector<SevenPlusLostLines> Lost;
  ErrorReportFault Fault = ErrorReportFault::None;
};

// At most this many reports of a body are read.
inline constexpr size_t kMostErrorReports = 16;

struct FoundErrorReports {
  std::vector<SevenPlusErrorReport> Reports;
  // Whether a frame began after the last report read.
  bool MoreThanRead = false;
};

// Every report framed by " go_text. NAME.ERR" (NAME.ERR in any case) in the
// body lines, in order. Each line may still end in blanks or CRs (a mail
// program's, or the CR of a CR CR LF end), which do not count; a CR inside a
// line ends a line there (a body whose lines end in CR alone). Lines before a
// frame's "7PLUS error report: " header and after its check line are passed
// over, so is everything outside the frames. The fields of a report with a
// fault hold what was read before it. Time and memory grow with the body at
// most, whatever it holds.
FoundErrorReports FindSevenPlusErrorReports(std::span<const std::string> bodyLines);

}  // namespace orvatrix
