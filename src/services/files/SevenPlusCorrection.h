// SPDX-License-Identifier: GPL-3.0-or-later
// Answering a 7plus error report (SevenPlusErrorReport.h) with the code lines
// it lists: whether the report is about the file as it stands, and the
// correction files that carry the lines, each a message text of its own:
//
//    go_text. RANDOM.COR
//   7PLUS correction: RANDOM.BIN 20000 045 [5E2408CA]
//    P02:
//    L008:
//   <code line 8 of part 2>
//    P04:
//    L003:
//   <code line 3 of part 4>
//    P00:
//   CRC 9E06
//    stop_text.
//
// The header gives the 8.3 name, the size, the report's lines per part and the
// file's date word (as in the part footers). Every lost line follows as an L
// line and its code line, exactly as a reply of that many lines a part carried
// it, under a P line for its part. Too many lines for one message are cut into
// a set: NAME.COR, NAME.C01, NAME.C02, ..., each a whole correction file with
// the same frame and header lines and a P line for the part it begins in; a
// requester's decoder reads them in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/files/SevenPlus.h"
#include "services/files/SevenPlusErrorReport.h"

namespace orvatrix {

// The requested file as it stands now.
struct SevenPlusOriginal {
  SevenPlusName Name;
  uint64_t Size = 0;
  uint32_t DosDate = 0;  // of its modification time (DosDateWord)
};

// Why a usable report is not answered with a correction, in the order checked.
enum class CorrectionRefusal {
  None,
  // The report's 8.3 name (compared without regard to case) is another file's.
  OtherName,
  OtherSize,
  // The report's date is not the file's date word: the file changed since the
  // parts were sent, and lines of the file as it is now would spoil the
  // requester's copy. Only the low 32 bits count (some decoders' date fields
  // carry 16 bits of garbage above the date word); a report without a date is
  // not held to one, as decoders do not hold a correction to one then.
  OtherDate,
  // No encoder writes these lines per part for a file of this size: it takes
  // more than 255 parts, or more lines than the whole file has.
  ImpossibleLinesPerPart,
  // A part outside 1 to the part count, or a line not below its part's count
  // of lines, at the report's lines per part.
  PartOutside,
  LineOutside,
};

// Checks a report whose Fault is None against the file.
//
// Any lines per part that an encoder can write for a file of this size is
// accepted, not only the one that today's part size would give. A code line
// depends on the file's bytes, its part and line numbers and the lines per
// part alone, so a correction made at the report's lines per part rebuilds the
// requester's copy whatever part size the parts were cut for, as long as the
// file is the one they were cut from: that is what name, size and date decide.
// The requester's part size may well have changed since (another route,
// another BBS, the sysop's ORVAPART.CFG, the greeting or the tagline's length),
// and a report is worth most when the reply came a long way.
CorrectionRefusal CheckReportAgainst(const SevenPlusErrorReport& report, const SevenPlusOriginal& original);

// The lines that one set of correction files carries, at one lines per part.
struct SevenPlusCorrectionOrder {
  uint32_t LinesPerPart = 0;
  std::vector<SevenPlusLostLines> Lines;
};

// The lines of several reports for one file, joined: one order for each lines
// per part (reports of replies cut for other part sizes need sets of their own),
// in the order of the first report of each, parts and lines increasing.
std::vector<SevenPlusCorrectionOrder> JoinReports(std::span<const SevenPlusErrorReport> reports);

// The characters (of the lines, without their line ends) that each file of a
// set may take: the first, each later one, and what the last one leaves free
// besides (a trailer that follows it in its message).
struct CorrectionBudget {
  size_t First = 0;
  size_t Later = 0;
  size_t LastReserve = 0;
};

// A code line's place: its part (from 1) and its line in the part (from 0).
struct SevenPlusLineAt {
  uint32_t Part = 0;
  uint32_t Line = 0;
};

// How the lines of an order are cut into files: the Lines [Begin, End) go in a
// file of Characters characters.
struct CorrectionFileCut {
  size_t Begin = 0;
  size_t End = 0;
  size_t Characters = 0;
};

struct SevenPlusCorrectionPlan {
  SevenPlusFile File;  // the original, cut at the order's lines per part
  std::vector<SevenPlusLineAt> Lines;
  std::vector<CorrectionFileCut> Files;

  size_t Characters() const;
};

// NAME.COR and NAME.C01 to NAME.CFF: the names a decoder reads a set under.
inline constexpr size_t kMostCorrectionFiles = 256;

// The cut of an order's lines into files that fit the budget, as few as the
// cut allows. Nothing when the order holds no lines, a line lies outside the
// file at its lines per part, a file of one line does not fit, or more than
// kMostCorrectionFiles files would be needed.
std::optional<SevenPlusCorrectionPlan> PlanSevenPlusCorrection(const SevenPlusOriginal& original,
                                                               const SevenPlusCorrectionOrder& order,
                                                               const CorrectionBudget& budget);

// The name a requester's decoder reads file `file` (from 0) of a set under:
// base + ".cor", then ".c01" ... ".cff" (lower-case hex).
std::string SevenPlusCorrectionFileName(const SevenPlusName& name, size_t file);

// Reads `count` bytes (1 to 62) of the original at `offset` into `into`; the
// range lies inside the file. May throw, and the throw goes to the caller.
using SevenPlusBytesAt = std::function<void(uint64_t offset, size_t count, unsigned char* into)>;

// The lines of file `file` of a plan, each without its line end, frame lines
// included: as many characters as the plan's cut says.
std::vector<std::string> SevenPlusCorrectionFileLines(const SevenPlusCorrectionPlan& plan, size_t file,
                                                      const SevenPlusBytesAt& read);

}  // namespace orvatrix
