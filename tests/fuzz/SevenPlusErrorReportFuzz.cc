// SPDX-License-Identifier: GPL-3.0-or-later
// The 7plus error report reader and the correction that answers a report.
// Byte 0 chooses the room of a correction file; the rest is a message body, its
// lines cut at LF. Whatever the body: at most 16 reports; the same reports when
// every line gains blanks and a CR at its end (what mail programs add); every
// usable report is well formed (a name of 1 to 12 visible characters, 1 to 512
// lines a part, parts and lines increasing and in range); and a usable report
// checked against a file of its own name, size and date gets a correction
// whose files fit their room and end in their check, and which the tests' own
// decoder applies to fill exactly the listed lines of a copy with the file's
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "services/files/SevenPlusCorrection.h"
#include "services/files/SevenPlusErrorReport.h"
#include "support/SevenPlusMending.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

namespace {

// Copies of files larger than this are not rebuilt: the fuzzer stays fast.
constexpr uint64_t kLargestRebuiltFile = 1 << 20;

unsigned char FileByte(uint64_t offset) { return static_cast<unsigned char>((offset * 131) >> 3); }

std::vector<std::string> LinesOf(std::string_view text, std::string_view tail) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.push_back(std::string(text.substr(start, end - start)) + std::string(tail));
  }
  if (start < text.size()) lines.push_back(std::string(text.substr(start)) + std::string(tail));
  return lines;
}

bool SameReport(const SevenPlusErrorReport& a, const SevenPlusErrorReport& b) {
  if (a.Name != b.Name || a.LongName != b.LongName || a.LinesPerPart != b.LinesPerPart || a.Size != b.Size ||
      a.Date != b.Date || a.Fault != b.Fault || a.Lost.size() != b.Lost.size()) {
    return false;
  }
  for (size_t k = 0; k < a.Lost.size(); ++k) {
    if (a.Lost[k].Part != b.Lost[k].Part || a.Lost[k].Lines != b.Lost[k].Lines) return false;
  }
  return true;
}

void CheckWellFormed(const SevenPlusErrorReport& report) {
  Check(!report.Name.empty() && report.Name.size() <= 12, "a name of 1 to 12 characters");
  for (const char c : report.Name) {
    Check(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F, "a name of visible characters");
  }
  Check(report.LongName.size() <= 60, "a long name of at most 60 bytes");
  Check(report.LinesPerPart >= 1 && report.LinesPerPart <= 512, "1 to 512 lines a part");
  Check(report.Size > 0, "a size above 0");
  uint32_t part = 0;
  for (const SevenPlusLostLines& lines : report.Lost) {
    Check(lines.Part > part && lines.Part <= 255, "parts increasing, 1 to 255");
    part = lines.Part;
    Check(!lines.Lines.empty(), "no part without lines");
    for (size_t k = 0; k < lines.Lines.size(); ++k) {
      Check(lines.Lines[k] < 512 && (k == 0 || lines.Lines[k] > lines.Lines[k - 1]), "lines increasing, below 512");
    }
  }
}

// The correction for a usable report about a file of its own name, size and
// date, applied to a copy that lacks just the listed lines.
void CheckCorrection(const SevenPlusErrorReport& report, const CorrectionBudget& budget) {
  const SevenPlusOriginal original{SevenPlusDosName(report.Name), report.Size, static_cast<uint32_t>(report.Date)};
  if (CheckReportAgainst(report, original) != CorrectionRefusal::None) return;
  const std::vector<SevenPlusCorrectionOrder> orders = JoinReports({&report, 1});
  Check(orders.size() == 1, "one report makes one order");
  const std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(original, orders[0], budget);
  if (!plan) return;
  const SevenPlusBytesAt read = [&](uint64_t offset, size_t count, unsigned char* into) {
    Check(count >= 1 && count <= 62 && offset + count <= report.Size, "bytes read inside the file");
    for (size_t k = 0; k < count; ++k) into[k] = FileByte(offset + k);
  };
  std::string text;
  for (size_t file = 0; file < plan->Files.size(); ++file) {
    size_t characters = 0;
    for (const std::string& line : SevenPlusCorrectionFileLines(*plan, file, read)) {
      characters += line.size();
      text += line + "\r\n";
    }
    Check(characters == plan->Files[file].Characters, "a file is as long as its cut says");
    const bool last = file + 1 == plan->Files.size();
    Check(characters + (last ? budget.LastReserve : 0) <= (file == 0 ? budget.First : budget.Later),
          "a file fits its room");
  }
  if (report.Size > kLargestRebuiltFile) return;

  const SevenPlusLayout& layout = plan->File.Layout;
  testing::SevenPlusCopy copy;
  copy.Name = report.Name;
  copy.Size = report.Size;
  copy.Parts = layout.Parts;
  copy.LinesPerPart = layout.LinesPerPart;
  copy.Date = report.Date;
  copy.Bytes.assign(layout.CodeLines() * 62, '\0');
  for (uint64_t at = 0; at < report.Size; ++at) copy.Bytes[at] = static_cast<char>(FileByte(at));
  copy.Have.assign(layout.CodeLines(), true);
  uint64_t listed = 0;
  for (const SevenPlusLostLines& lines : report.Lost) {
    for (const uint16_t line : lines.Lines) {
      const uint64_t at = static_cast<uint64_t>(lines.Part - 1) * layout.LinesPerPart + line;
      copy.Have[at] = false;
      copy.Bytes.replace(at * 62, 62, 62, '\0');
      ++listed;
    }
  }
  uint64_t taken = 0;
  for (const testing::CorrectionApplied& applied : testing::ApplySevenPlusCorrections(copy, text)) {
    Check(applied.Refused.empty(), "the decoder takes every file", [&] { return applied.Refused; });
    taken += applied.Taken;
  }
  Check(taken == listed && copy.Lacking() == 0, "the correction fills every listed line");
  for (uint64_t at = 0; at < report.Size; ++at) {
    Check(static_cast<unsigned char>(copy.Bytes[at]) == FileByte(at), "the copy holds the file's bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t room = 173 + static_cast<size_t>(data[0]) * 40;
  const CorrectionBudget budget{room, room + 100, static_cast<size_t>(data[0] % 3) * 40};
  const std::string_view body = AsText(data + 1, size - 1);

  const FoundErrorReports found = FindSevenPlusErrorReports(LinesOf(body, ""));
  Check(found.Reports.size() <= kMostErrorReports, "at most 16 reports");
  const FoundErrorReports padded = FindSevenPlusErrorReports(LinesOf(body, " \t\r"));
  Check(padded.Reports.size() == found.Reports.size() && padded.MoreThanRead == found.MoreThanRead,
        "blanks and CRs at line ends change no report");
  for (size_t k = 0; k < found.Reports.size(); ++k) {
    Check(SameReport(found.Reports[k], padded.Reports[k]), "blanks and CRs at line ends change no report");
    if (found.Reports[k].Fault != ErrorReportFault::None) continue;
    CheckWellFormed(found.Reports[k]);
    CheckCorrection(found.Reports[k], budget);
  }
  return 0;
}
