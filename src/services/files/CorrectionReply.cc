// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/CorrectionReply.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "services/files/ChosenMessages.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileValidation.h"
#include "services/files/SevenPlus.h"
#include "services/files/SevenPlusCorrection.h"
#include "services/files/SevenPlusDelivery.h"
#include "services/files/SevenPlusTextFile.h"

namespace orvatrix {

namespace {

constexpr const char* kReportDamaged = "Report damaged ";
constexpr const char* kReportOfAnotherFile = "Report not for this file ";
constexpr const char* kReportOfAChangedFile = "Report of a changed file ";
constexpr const char* kReportListsNothing = "Report lists nothing ";

std::string RefuseReport(const RunContext& context, const Request& request, ReplyWriter& writer,
                         FileRequestCall& call, const std::string& why, const char* outcome) {
  call.Reason = ReasonCode::Mending;
  call.MendingLines = {why, "To have the whole file again, send GET " + call.DatabaseName + " " + call.FileName +
                                " without the error report"};
  call.MendingOutcome = outcome;
  return WriteRejectionAnew(context, request, writer, call);
}

std::string FaultText(ErrorReportFault fault) {
  switch (fault) {
    case ErrorReportFault::CheckWrong:
      return "Comes with a 7plus error report damaged on its way: its CRC line does not fit its lines";
    case ErrorReportFault::NoCheckLine:
      return "Comes with a 7plus error report that ends before its CRC line: lines of it are lost";
    case ErrorReportFault::Malformed:
      return "Comes with a 7plus error report that cannot be read: a line is not as 7plus writes it";
    case ErrorReportFault::TooLarge:
      return "Comes with a 7plus error report that lists more lines than any 7plus file has";
    case ErrorReportFault::None:
      break;
  }
  return "";
}

std::string RefusalText(CorrectionRefusal refusal, const SevenPlusErrorReport& report,
                        const SevenPlusOriginal& original) {
  const std::string lines = std::to_string(report.LinesPerPart);
  switch (refusal) {
    case CorrectionRefusal::OtherName:
      return "Is not the file of the 7plus error report, which is about " + report.Name;
    case CorrectionRefusal::OtherSize:
      return "Has " + std::to_string(original.Size) + " bytes, not the " + std::to_string(report.Size) +
             " of the 7plus error report: it is another file";
    case CorrectionRefusal::OtherDate:
      return "Has changed since the 7plus parts of the error report were sent: its lines would spoil your copy";
    case CorrectionRefusal::ImpossibleLinesPerPart:
      return "Cannot come in 7plus parts of " + lines + " code lines, as the error report says";
    case CorrectionRefusal::PartOutside:
      return "Has fewer 7plus parts of " + lines + " code lines than the error report lists";
    case CorrectionRefusal::LineOutside:
      return "Has fewer code lines in a 7plus part of " + lines + " lines than the error report lists";
    case CorrectionRefusal::None:
      break;
  }
  return "";
}

// The first body line of a correction reply: what it is and what to do with it.
std::string CorrectionNotice(const SevenPlusName& name, size_t lines, bool severalFiles) {
  const std::string start = "7plus correction of " + std::to_string(lines) + (lines == 1 ? " code line" : " code lines");
  const std::string first = SevenPlusCorrectionFileName(name, 0);
  if (!severalFiles) return start + ": save it as " + first + " and run 7plus on it";
  return start + ": save its messages as " + first + ", " + SevenPlusCorrectionFileName(name, 1) +
         " and so on, and run 7plus on " + first;
}

// Characters of a part size or an allowance as a count of room.
size_t Room(double characters) {
  if (!(characters > 0)) return 0;
  return static_cast<size_t>(std::min(std::floor(characters), 1e15));
}

struct CorrectionSet {
  std::string Notice;
  std::vector<SevenPlusCorrectionPlan> Plans;
  uint32_t Files = 0;
  size_t Characters = 0;  // of the correction files and the notice
  uint64_t Bytes = 0;     // of the file, in the lines they carry
};

// The correction files of the orders cut to the requester's part size, with
// the notice; nothing when an order cannot be cut so.
std::optional<CorrectionSet> PlanCorrections(const Request& request, const FileRequestCall& call,
                                             const SevenPlusOriginal& original,
                                             const std::vector<SevenPlusCorrectionOrder>& orders, size_t lines) {
  const SevenPlusFit fit = SevenPlusFitFor(request, call.Counter.TrailerAllowance);
  // Several files need the longer notice, and with it less room in the first.
  for (const bool severalFiles : {false, true}) {
    CorrectionSet set;
    set.Notice = CorrectionNotice(original.Name, lines, severalFiles);
    set.Characters = set.Notice.size();
    for (const SevenPlusCorrectionOrder& order : orders) {
      // The sets of several orders follow one another in the reply: only the
      // first starts with the greeting and the notice, only the last is
      // followed by the trailer and the Signature.
      const bool first = set.Files == 0;
      const bool last = &order == &orders.back();
      const CorrectionBudget budget{
          Room(first ? fit.PartSize - fit.Greeting - static_cast<float>(set.Notice.size()) : fit.PartSize),
          Room(fit.PartSize), last ? Room(fit.TrailerAllowance) : 0};
      std::optional<SevenPlusCorrectionPlan> plan = PlanSevenPlusCorrection(original, order, budget);
      if (!plan) return std::nullopt;
      set.Characters += plan->Characters();
      set.Files += static_cast<uint32_t>(plan->Files.size());
      for (const SevenPlusLineAt at : plan->Lines) {
        const uint64_t offset = plan->File.Layout.PartOffset(at.Part) + uint64_t{at.Line} * kSevenPlusLineBytes;
        set.Bytes += std::min<uint64_t>(kSevenPlusLineBytes, original.Size - offset);
      }
      set.Plans.push_back(std::move(*plan));
    }
    if (set.Files == 1 || severalFiles) return set;
  }
  return std::nullopt;
}

// What the whole reply's messages would count at the requester's part size,
// as 7plus; nothing when the file cannot go so.
std::optional<size_t> WholeReplyCharacters(const Request& request, const FileRequestCall& call, uint64_t size) {
  const std::optional<SevenPlusLayout> layout =
      FitSevenPlusLayout(size, SevenPlusFitFor(request, call.Counter.TrailerAllowance));
  if (!layout) return std::nullopt;
  return static_cast<size_t>(layout->CodeLines() + 2 * uint64_t{layout->Parts}) * kSevenPlusLineLength +
         SevenPlusNoticeLine(layout->Parts).size();
}

std::string SendWholeFile(const RunContext& context, const Request& request, ReplyWriter& writer,
                          FileRequestCall& call) {
  if (!PassesSizeLimit(request, call, call.File.LengthAtOpen()) || !DeliverRequestedFile(context, request, writer, call)) {
    return WriteRejection(context, request, writer, call);
  }
  return "OK whole file for a report";
}

// Why the reports are not answered with a correction of the file, and the
// outcome; nothing when they are.
struct ReportRefusal {
  std::string Why;
  const char* Outcome;
};
std::optional<ReportRefusal> RefusalOf(const FoundErrorReports& found, const SevenPlusOriginal& original) {
  if (found.MoreThanRead) {
    return ReportRefusal{"Comes with more than " + std::to_string(kMostErrorReports) +
                             " 7plus error reports: send at most that many in one request",
                         kReportDamaged};
  }
  for (const SevenPlusErrorReport& report : found.Reports) {
    if (report.Fault != ErrorReportFault::None) return ReportRefusal{FaultText(report.Fault), kReportDamaged};
  }
  for (const SevenPlusErrorReport& report : found.Reports) {
    const CorrectionRefusal refusal = CheckReportAgainst(report, original);
    if (refusal == CorrectionRefusal::None) continue;
    return ReportRefusal{RefusalText(refusal, report, original),
                         refusal == CorrectionRefusal::OtherDate ? kReportOfAChangedFile : kReportOfAnotherFile};
  }
  return std::nullopt;
}

// Writes the correction files, one message each, after the header line; a
// code line that the BBS would take for a command refuses the correction, as
// it refuses the whole file, found as the lines are read.
std::string WriteCorrection(const RunContext& context, const Request& request, ReplyWriter& writer,
                            FileRequestCall& call, const CorrectionSet& set, size_t lines) {
  BlockReader& file = call.File;
  bool bbsCommand = false;
  file.CutAtCtrlZ(false);
  const SevenPlusBytesAt read = [&](uint64_t offset, size_t count, unsigned char* into) {
    file.Seek(offset);
    if (ReadFully(file, reinterpret_cast<char*>(into), count) != count) {
      throw RunError(kInputPastEndOfFile, "the file corrected ended before its length at open");
    }
    unsigned char line[kSevenPlusLineBytes] = {};
    std::copy(into, into + count, line);
    bbsCommand = bbsCommand || SevenPlusCodeLineIsBbsCommand(line);
  };
  const FileReplyMessages messages{set.Files, AcceptedSubject(call), SubjectTail(call), set.Notice,
                                   call.RequestTrailer};
  const ChosenParts every = ChooseParts(PartList{{{1, set.Files}}}, set.Files);
  ChosenMessageWriter chosen(request, writer, messages, every, call.ReplyStart);
  uint32_t message = 0;
  for (const SevenPlusCorrectionPlan& plan : set.Plans) {
    for (size_t k = 0; k < plan.Files.size(); ++k) {
      chosen.Begin(++message);
      for (const std::string& line : SevenPlusCorrectionFileLines(plan, k, read)) WriteBodyLine(writer, line);
    }
  }
  if (bbsCommand) {
    call.Reason = ReasonCode::SevenPlusBbsCommand;
    return WriteRejectionAnew(context, request, writer, call);
  }
  chosen.End();
  file.Close();
  return "OK correction of " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace

FoundErrorReports ErrorReportsInBody(const Request& request) {
  const auto framed = [](const std::string& line) { return line.find(kSevenPlusTextStart) != std::string::npos; };
  if (!framed(request.FirstBodyLine) && std::none_of(request.BodyLines.begin(), request.BodyLines.end(), framed)) {
    return {};
  }
  std::vector<std::string> body;
  body.reserve(request.BodyLines.size() + 1);
  body.push_back(request.FirstBodyLine);
  body.insert(body.end(), request.BodyLines.begin(), request.BodyLines.end());
  return FindSevenPlusErrorReports(body);
}

std::string AnswerErrorReports(const RunContext& context, const Request& request, ReplyWriter& writer,
                               FileRequestCall& call) {
  const SevenPlusOriginal original{SevenPlusDosName(call.FileName), call.File.LengthAtOpen(),
                                   DosDateWord(call.File.ModifiedLocalTime())};
  if (const std::optional<ReportRefusal> refusal = RefusalOf(call.Reports, original)) {
    return RefuseReport(context, request, writer, call, refusal->Why, refusal->Outcome);
  }
  std::vector<SevenPlusCorrectionOrder> orders = JoinReports(call.Reports.Reports);
  std::erase_if(orders, [](const SevenPlusCorrectionOrder& order) { return order.Lines.empty(); });
  size_t lines = 0;
  for (const SevenPlusCorrectionOrder& order : orders) {
    for (const SevenPlusLostLines& part : order.Lines) lines += part.Lines.size();
  }
  if (lines == 0) {
    return RefuseReport(context, request, writer, call,
                        "Comes with a 7plus error report that lists no lost code line: your copy lacks nothing",
                        kReportListsNothing);
  }
  const std::optional<CorrectionSet> set = PlanCorrections(request, call, original, orders, lines);
  const std::optional<size_t> whole = WholeReplyCharacters(request, call, original.Size);
  if (!set || (whole && set->Characters >= *whole)) return SendWholeFile(context, request, writer, call);
  if (!PassesSizeLimit(request, call, set->Bytes)) return WriteRejection(context, request, writer, call);
  return WriteCorrection(context, request, writer, call, *set, lines);
}

}  // namespace orvatrix
