#include "check/CheckReport.h"

#include <algorithm>

namespace orvatrix {

std::string FindingPlace(const std::string& file, size_t line) {
  return line == 0 ? file : file + ":" + std::to_string(line);
}

void AddFinding(CheckReport& report, FindingKind kind, const std::string& where, const std::string& text) {
  report.Findings.push_back(Finding{kind, where, text});
}

bool RunWouldServe(const CheckReport& report) {
  return std::none_of(report.Findings.begin(), report.Findings.end(),
                      [](const Finding& finding) { return finding.Kind == FindingKind::Problem; });
}

std::string FindingLine(const Finding& finding) { return finding.Where + ": " + finding.Text; }

std::string VerdictLine(const CheckReport& report) {
  if (!RunWouldServe(report)) {
    std::vector<std::string> places;
    for (const Finding& finding : report.Findings) {
      if (finding.Kind == FindingKind::Problem &&
          std::find(places.begin(), places.end(), finding.Where) == places.end()) {
        places.push_back(finding.Where);
      }
    }
    std::string line = "orvatrix: a run would not serve; fix ";
    for (size_t i = 0; i < places.size(); ++i) line += (i == 0 ? "" : ", ") + places[i];
    return line;
  }
  const auto warnings = std::count_if(report.Findings.begin(), report.Findings.end(),
                                      [](const Finding& finding) { return finding.Kind == FindingKind::Warning; });
  std::string line = report.WaitingRequestFile.empty() ? "orvatrix: a run would serve; no request file is waiting"
                                                       : "orvatrix: a run would serve " + report.WaitingRequestFile;
  if (warnings == 1) line += " (1 warning above)";
  if (warnings > 1) line += " (" + std::to_string(warnings) + " warnings above)";
  return line;
}

std::string FormatCheckReport(const CheckReport& report) {
  std::string text;
  for (const Finding& finding : report.Findings) text += FindingLine(finding) + "\n";
  return text + VerdictLine(report) + "\n";
}

}  // namespace orvatrix
