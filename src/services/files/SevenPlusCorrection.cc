// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusCorrection.h"

#include <algorithm>
#include <iterator>

#include "services/files/SevenPlusTextFile.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr std::string_view kHeaderStart = "7PLUS correction: ";
constexpr std::string_view kEndOfLines = " P00:";
// " P02:" and " L008:", and the code line after an L line.
constexpr size_t kPartLineLength = 5;
constexpr size_t kLineLineLength = 6;
constexpr size_t kEntryLength = kLineLineLength + kSevenPlusLineLength;

std::string FrameLine(const SevenPlusName& name) {
  return std::string(kSevenPlusTextStart) + ToUpperAscii(name.Base) + ".COR";
}

std::string HeaderLine(const SevenPlusFile& file) {
  std::string line = std::string(kHeaderStart) + SevenPlusNameText(file.Name) + " " + std::to_string(file.Layout.Size) + " " +
                     SevenPlusFormatted("%03X", file.Layout.LinesPerPart);
  if (file.DosDate != 0) line += " [" + SevenPlusFormatted("%08X", file.DosDate) + "]";
  return line;
}

std::string PartLine(uint32_t part) { return SevenPlusFormatted(" P%02X:", part); }

// The characters of a file's lines but its P and L lines and code lines.
size_t FrameCharacters(const SevenPlusFile& file) {
  return FrameLine(file.Name).size() + HeaderLine(file).size() + kEndOfLines.size() +
         SevenPlusCheckLine(0).size() + kSevenPlusTextEnd.size();
}

void JoinLines(std::vector<SevenPlusLostLines>& into, const std::vector<SevenPlusLostLines>& more) {
  std::vector<SevenPlusLostLines> joined;
  auto a = into.begin();
  auto b = more.begin();
  while (a != into.end() || b != more.end()) {
    if (b == more.end() || (a != into.end() && a->Part < b->Part)) {
      joined.push_back(std::move(*a++));
    } else if (a == into.end() || b->Part < a->Part) {
      joined.push_back(*b++);
    } else {
      SevenPlusLostLines both{a->Part, {}};
      std::set_union(a->Lines.begin(), a->Lines.end(), b->Lines.begin(), b->Lines.end(),
                     std::back_inserter(both.Lines));
      joined.push_back(std::move(both));
      ++a;
      ++b;
    }
  }
  into = std::move(joined);
}

}  // namespace

CorrectionRefusal CheckReportAgainst(const SevenPlusErrorReport& report, const SevenPlusOriginal& original) {
  if (ToUpperAscii(report.Name) != SevenPlusNameText(original.Name)) return CorrectionRefusal::OtherName;
  if (report.Size != original.Size) return CorrectionRefusal::OtherSize;
  if (report.Date != 0 && static_cast<uint32_t>(report.Date) != original.DosDate) return CorrectionRefusal::OtherDate;
  const std::optional<SevenPlusLayout> layout = SevenPlusLayoutFor(original.Size, report.LinesPerPart);
  if (!layout || layout->LinesPerPart != report.LinesPerPart) return CorrectionRefusal::ImpossibleLinesPerPart;
  for (const SevenPlusLostLines& part : report.Lost) {
    if (part.Part < 1 || part.Part > layout->Parts) return CorrectionRefusal::PartOutside;
    if (!part.Lines.empty() && part.Lines.back() >= layout->LinesInPart(part.Part)) {
      return CorrectionRefusal::LineOutside;
    }
  }
  return CorrectionRefusal::None;
}

std::vector<SevenPlusCorrectionOrder> JoinReports(std::span<const SevenPlusErrorReport> reports) {
  std::vector<SevenPlusCorrectionOrder> orders;
  for (const SevenPlusErrorReport& report : reports) {
    auto order = std::find_if(orders.begin(), orders.end(), [&](const SevenPlusCorrectionOrder& o) {
      return o.LinesPerPart == report.LinesPerPart;
    });
    if (order == orders.end()) {
      orders.push_back(SevenPlusCorrectionOrder{report.LinesPerPart, {}});
      order = std::prev(orders.end());
    }
    JoinLines(order->Lines, report.Lost);
  }
  return orders;
}

size_t SevenPlusCorrectionPlan::Characters() const {
  size_t characters = 0;
  for (const CorrectionFileCut& cut : Files) characters += cut.Characters;
  return characters;
}

std::optional<SevenPlusCorrectionPlan> PlanSevenPlusCorrection(const SevenPlusOriginal& original,
                                                               const SevenPlusCorrectionOrder& order,
                                                               const CorrectionBudget& budget) {
  const std::optional<SevenPlusLayout> layout = SevenPlusLayoutFor(original.Size, order.LinesPerPart);
  if (!layout || layout->LinesPerPart != order.LinesPerPart) return std::nullopt;
  SevenPlusCorrectionPlan plan;
  plan.File = {original.Name, original.DosDate, *layout};
  // Part lines before each line: PartStarts[k] counts the lines among 1..k
  // whose part is not the one of the line before.
  std::vector<size_t> partStarts;
  for (const SevenPlusLostLines& part : order.Lines) {
    if (part.Part < 1 || part.Part > layout->Parts) return std::nullopt;
    for (const uint16_t line : part.Lines) {
      if (line >= layout->LinesInPart(part.Part)) return std::nullopt;
      const bool newPart = !plan.Lines.empty() && plan.Lines.back().Part != part.Part;
      partStarts.push_back((partStarts.empty() ? 0 : partStarts.back()) + (newPart ? 1 : 0));
      plan.Lines.push_back({part.Part, line});
    }
  }
  const size_t lines = plan.Lines.size();
  if (lines == 0) return std::nullopt;
  const size_t frame = FrameCharacters(plan.File);
  // The characters of a file of the lines [begin, end).
  const auto cost = [&](size_t begin, size_t end) {
    return frame + kPartLineLength * (1 + partStarts[end - 1] - partStarts[begin]) + kEntryLength * (end - begin);
  };
  for (size_t begin = 0; begin < lines;) {
    if (plan.Files.size() == kMostCorrectionFiles) return std::nullopt;
    const size_t room = plan.Files.empty() ? budget.First : budget.Later;
    if (room >= budget.LastReserve && cost(begin, lines) <= room - budget.LastReserve) {
      plan.Files.push_back({begin, lines, cost(begin, lines)});
      break;
    }
    // Not the last file: it leaves at least one line to the next.
    size_t end = begin;
    while (end + 1 < lines && cost(begin, end + 1) <= room) ++end;
    if (end == begin) return std::nullopt;
    plan.Files.push_back({begin, end, cost(begin, end)});
    begin = end;
  }
  return plan;
}

std::string SevenPlusCorrectionFileName(const SevenPlusName& name, size_t file) {
  return name.Base + (file == 0 ? std::string(".cor") : SevenPlusFormatted(".c%02x", static_cast<unsigned>(file)));
}

std::vector<std::string> SevenPlusCorrectionFileLines(const SevenPlusCorrectionPlan& plan, size_t file,
                                                      const SevenPlusBytesAt& read) {
  const CorrectionFileCut& cut = plan.Files[file];
  const SevenPlusLayout& layout = plan.File.Layout;
  std::vector<std::string> lines;
  SevenPlusTextCheck check;
  const auto add = [&](std::string line) {
    check.AddLine(line);
    lines.push_back(std::move(line));
  };
  lines.push_back(FrameLine(plan.File.Name));
  add(HeaderLine(plan.File));
  unsigned char bytes[kSevenPlusLineBytes];
  char code[kSevenPlusWrittenLine];
  for (size_t k = cut.Begin; k < cut.End; ++k) {
    const SevenPlusLineAt at = plan.Lines[k];
    if (k == cut.Begin || plan.Lines[k - 1].Part != at.Part) add(PartLine(at.Part));
    add(SevenPlusFormatted(" L%03X:", at.Line));
    const uint64_t offset = layout.PartOffset(at.Part) + static_cast<uint64_t>(at.Line) * kSevenPlusLineBytes;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kSevenPlusLineBytes, layout.Size - offset));
    read(offset, count, bytes);
    std::fill(bytes + count, bytes + kSevenPlusLineBytes, 0);
    EncodeSevenPlusCodeLines(bytes, 1, at.Line, code);
    add(std::string(code, kSevenPlusLineLength));
  }
  add(std::string(kEndOfLines));
  lines.push_back(SevenPlusCheckLine(check.Value()));
  lines.push_back(std::string(kSevenPlusTextEnd));
  return lines;
}

}  // namespace orvatrix
