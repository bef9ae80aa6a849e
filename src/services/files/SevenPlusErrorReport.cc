// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusErrorReport.h"

#include <bitset>
#include <optional>
#include <string_view>

#include "services/files/SevenPlus.h"
#include "services/files/SevenPlusTextFile.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr std::string_view kHeaderStart = "7PLUS error report: ";
// Where a header begins: the first line of a frame that begins so is the
// header, and must begin as kHeaderStart does.
constexpr std::string_view kHeaderWord = "7PLUS ";
constexpr std::string_view kFrameSuffix = ".ERR";
constexpr uint32_t kEndOfPart = 0xFFF;
constexpr size_t kLongestName = 12;
constexpr size_t kLongestLongName = 60;
// Digits of a size and of a date that any report can hold.
constexpr size_t kSizeDigits = 15;
constexpr size_t kDateDigits = 16;
// The words of the largest report: each of 255 parts with its number, 512
// lines and FFF, then the date.
constexpr size_t kMostWords = kSevenPlusMostParts * (kSevenPlusMostLinesPerPart + 2) + 1;

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The value of hex digits in either case, leading zeros not counted; nothing
// for a word that is empty, holds another character or more than `mostDigits`
// digits.
std::optional<uint64_t> HexValue(std::string_view word, size_t mostDigits = 8) {
  if (word.empty()) return std::nullopt;
  uint64_t value = 0;
  size_t digits = 0;
  for (const char c : word) {
    const char u = UpperAscii(c);
    int digit;
    if (u >= '0' && u <= '9') {
      digit = u - '0';
    } else if (u >= 'A' && u <= 'F') {
      digit = u - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (value != 0 || digit != 0) ++digits;
    if (digits > mostDigits) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

std::optional<uint64_t> DecimalValue(std::string_view word) {
  if (word.empty() || word.size() > kSizeDigits) return std::nullopt;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Takes the next blank-separated word off the front of `text`; "" at its end.
std::string_view NextWord(std::string_view& text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

bool IsNameText(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return true;
}

// The header's fields after kHeaderStart into `report`; false when one is
// malformed.
bool ReadHeader(std::string_view fields, SevenPlusErrorReport& report) {
  const std::string_view name = NextWord(fields);
  if (!IsNameText(name)) return false;
  report.Name = name;
  const std::optional<uint64_t> linesPerPart = HexValue(NextWord(fields));
  if (!linesPerPart || *linesPerPart == 0 || *linesPerPart > kSevenPlusMostLinesPerPart) return false;
  report.LinesPerPart = static_cast<uint32_t>(*linesPerPart);
  while (!fields.empty() && IsBlank(fields.front())) fields.remove_prefix(1);
  if (!fields.empty() && fields.front() == '/') {
    // The long name may hold blanks; it ends at the next "/".
    const size_t end = fields.find('/', 1);
    if (end == std::string_view::npos || end - 1 > kLongestLongName) return false;
    report.LongName = fields.substr(1, end - 1);
    fields.remove_prefix(end + 1);
    if (!fields.empty() && !IsBlank(fields.front())) return false;
  }
  const std::optional<uint64_t> size = DecimalValue(NextWord(fields));
  if (!size || *size == 0) return false;
  report.Size = *size;
  return NextWord(fields).empty();
}

// The words of the lists, fed one after the other.
class LostLineList {
 public:
  // Malformed for a word the lists cannot hold here, TooLarge for one word
  // more than any report holds; once the list has ended, every word is passed
  // over.
  ErrorReportFault Take(std::string_view word) {
    if (Ended) return ErrorReportFault::None;
    if (++Words > kMostWords) return ErrorReportFault::TooLarge;
    if (Part == 0) return TakePart(word) ? ErrorReportFault::None : ErrorReportFault::Malformed;
    const std::optional<uint64_t> line = HexValue(word);
    if (!line || (*line >= kSevenPlusMostLinesPerPart && *line != kEndOfPart)) return ErrorReportFault::Malformed;
    if (*line == kEndOfPart) {
      Part = 0;
    } else {
      Lost[Part].set(static_cast<size_t>(*line));
    }
    return ErrorReportFault::None;
  }

  bool HasEnded() const { return Ended; }

  // The lines taken and the date into the report.
  void PutInto(SevenPlusErrorReport& report) const {
    report.Date = Date;
    for (uint32_t part = 1; part < Lost.size(); ++part) {
      if (Lost[part].none()) continue;
      SevenPlusLostLines lines{part, {}};
      lines.Lines.reserve(Lost[part].count());
      for (uint16_t line = 0; line < kSevenPlusMostLinesPerPart; ++line) {
        if (Lost[part].test(line)) lines.Lines.push_back(line);
      }
      report.Lost.push_back(std::move(lines));
    }
  }

 private:
  // A part number, or the word worth 0 that ends the list: "00" or "[date]".
  bool TakePart(std::string_view word) {
    if (word.front() == '[') {
      if (word.size() < 3 || word.back() != ']') return false;
      const std::optional<uint64_t> date = HexValue(word.substr(1, word.size() - 2), kDateDigits);
      if (!date) return false;
      Date = *date;
      Ended = true;
      return true;
    }
    const std::optional<uint64_t> part = HexValue(word);
    if (!part || *part > kSevenPlusMostParts) return false;
    Part = static_cast<uint32_t>(*part);
    Ended = Part == 0;
    return true;
  }

  std::vector<std::bitset<kSevenPlusMostLinesPerPart>> Lost =
      std::vector<std::bitset<kSevenPlusMostLinesPerPart>>(kSevenPlusMostParts + 1);
  uint64_t Date = 0;
  uint32_t Part = 0;  // the part whose lines come, 0 when a part number comes
  size_t Words = 0;
  bool Ended = false;
};

// One frame being read, from the line after its " go_text." line.
class ReportReader {
 public:
  // Takes the next line of the frame; false at the check line, which ends the
  // report.
  bool Take(std::string_view line) {
    if (!HeaderSeen) {
      if (!line.starts_with(kHeaderWord)) return true;
      HeaderSeen = true;
      if (!line.starts_with(kHeaderStart) ||
          !ReadHeader(line.substr(kHeaderStart.size()), Report)) {
        Fault = ErrorReportFault::Malformed;
      }
      Check.AddLine(line);
      return true;
    }
    if (line.starts_with(kSevenPlusCheckLineStart)) {
      Finish(line.substr(kSevenPlusCheckLineStart.size()));
      return false;
    }
    Check.AddLine(line);
    for (std::string_view words = line; Fault == ErrorReportFault::None;) {
      const std::string_view word = NextWord(words);
      if (word.empty()) break;
      Fault = List.Take(word);
    }
    return true;
  }

  // The report of a frame that ended without a check line.
  SevenPlusErrorReport Unended() {
    List.PutInto(Report);
    Report.Fault = HeaderSeen ? ErrorReportFault::NoCheckLine : ErrorReportFault::Malformed;
    return std::move(Report);
  }

  // The report of a frame whose check line was read.
  SevenPlusErrorReport Ended() { return std::move(Report); }

 private:
  // A report that its check line finds damaged may be malformed for that
  // alone: the check's verdict comes first.
  void Finish(std::string_view checkDigits) {
    List.PutInto(Report);
    const std::optional<uint64_t> check = checkDigits.size() == 4 ? HexValue(checkDigits) : std::nullopt;
    if (!check || *check != Check.Value()) {
      Report.Fault = ErrorReportFault::CheckWrong;
    } else if (Fault == ErrorReportFault::None && !List.HasEnded()) {
      Report.Fault = ErrorReportFault::Malformed;
    } else {
      Report.Fault = Fault;
    }
  }

  SevenPlusErrorReport Report;
  SevenPlusTextCheck Check;
  LostLineList List;
  bool HeaderSeen = false;
  // The first fault of the header or the lists.
  ErrorReportFault Fault = ErrorReportFault::None;
};

bool BeginsFrame(std::string_view line) { return line.starts_with(kSevenPlusTextStart); }

bool BeginsReportFrame(std::string_view line) {
  if (!BeginsFrame(line)) return false;
  const std::string_view name = line.substr(kSevenPlusTextStart.size());
  return name.size() > kFrameSuffix.size() &&
         ToUpperAscii(name.substr(name.size() - kFrameSuffix.size())) == kFrameSuffix;
}

class ReportFinder {
 public:
  // False once no more reports are read.
  bool Take(std::string_view line) {
    if (Reader) {
      if (BeginsFrame(line) || line.starts_with(kSevenPlusTextEnd)) {
        Found.Reports.push_back(Reader->Unended());
        Reader.reset();
      } else {
        if (!Reader->Take(line)) {
          Found.Reports.push_back(Reader->Ended());
          Reader.reset();
        }
        return true;
      }
    }
    if (!BeginsReportFrame(line)) return true;
    if (Found.Reports.size() == kMostErrorReports) {
      Found.MoreThanRead = true;
      return false;
    }
    Reader.emplace();
    return true;
  }

  FoundErrorReports Finish() {
    if (Reader) Found.Reports.push_back(Reader->Unended());
    return std::move(Found);
  }

 private:
  FoundErrorReports Found;
  std::optional<ReportReader> Reader;
};

}  // namespace

FoundErrorReports FindSevenPlusErrorReports(std::span<const std::string> bodyLines) {
  ReportFinder finder;
  for (const std::string& bodyLine : bodyLines) {
    std::string_view rest = WithoutTrailingBlanks(bodyLine);
    for (bool more = true; more;) {
      const size_t cr = rest.find('\r');
      more = cr != std::string_view::npos;
      if (!finder.Take(WithoutTrailingBlanks(rest.substr(0, cr)))) return finder.Finish();
      if (more) rest.remove_prefix(cr + 1);
    }
  }
  return finder.Finish();
}

}  // namespace orvatrix
