// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckReport.h"

#include <algorithm>

namespace orvatrix {

std::string FindingPlace(const std::string& file, size_t line) {
  return line == 0 ? file : file + ":" + std::to_string(line);
}

void AddFinding(CheckReport& report, FindingKind kind, const std::string& where, const std::string& text) {
  report.Findings.push_back(Finding{kind, where, text});
}

namespace {

bool Has(const CheckReport& report, FindingKind kind) {
  return std::any_of(report.Findings.begin(), report.Findings.end(),
                     [kind](const Finding& finding) { return finding.Kind == kind; });
}

// The places of the findings of one kind, each once, in the order found.
std::string Places(const CheckReport& report, FindingKind kind) {
  std::vector<std::string> places;
  for (const Finding& finding : report.Findings) {
    if (finding.Kind == kind && std::find(places.begin(), places.end(), finding.Where) == places.end()) {
      places.push_back(finding.Where);
    }
  }
  std::string line;
  for (size_t i = 0; i < places.size(); ++i) line += (i == 0 ? "" : ", ") + places[i];
  return line;
}

}  // namespace

bool RunWouldServe(const CheckReport& report) { return !Has(report, FindingKind::Problem); }

bool CheckPasses(const CheckReport& report) { return RunWouldServe(report) && !Has(report, FindingKind::Misreading); }

std::string FindingLine(const Finding& finding) { return finding.Where + ": " + finding.Text; }

std::string VerdictLine(const CheckReport& report) {
  if (!RunWouldServe(report)) return "orvatrix: a run would not serve; fix " + Places(report, FindingKind::Problem);
  const auto warnings = std::count_if(report.Findings.begin(), report.Findings.end(),
                                      [](const Finding& finding) { return finding.Kind == FindingKind::Warning; });
  std::string line = "orvatrix: a run would serve";
  if (!report.WaitingRequestFile.empty()) line += " " + report.WaitingRequestFile;
  if (Has(report, FindingKind::Misreading)) {
    line += ", but not as the setup is written; fix " + Places(report, FindingKind::Misreading);
  } else if (report.WaitingRequestFile.empty()) {
    line += "; no request file is waiting";
  }
  if (warnings == 1) line += " (1 warning above)";
  if (warnings > 1) line += " (" + std::to_string(warnings) + " warnings above)";
  return line;
}

std::string BytesText(uint64_t length) { return std::to_string(length) + (length == 1 ? " byte" : " bytes"); }

std::string CountText(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FormatCheckReport(const CheckReport& report) {
  std::string text;
  for (const Finding& finding : report.Findings) text += FindingLine(finding) + "\n";
  return text + VerdictLine(report) + "\n";
}

}  // namespace orvatrix
