// SPDX-License-Identifier: GPL-3.0-or-later
// The findings of `orvatrix --check`, one line each, naming the file (and line)
// they are about: "ORVACONF.CFG:14: ...". A problem means that a run would not
// serve; a misreading that a run serves but reads a setting otherwise than it
// is written (a name, a path, a number, a directory), which then misbehaves; a
// warning that a run serves but does something the sysop may not expect; a
// note says what a run would find. Problems and misreadings fail the check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvatrix {

enum class FindingKind { Note, Warning, Misreading, Problem };

struct Finding {
  FindingKind Kind = FindingKind::Note;
  std::string Where;
  std::string Text;
};

struct CheckReport {
  std::vector<Finding> Findings;
  // The name of the request file that a run now would serve; "" when none waits.
  std::string WaitingRequestFile;
};

// "FILE:LINE", or the file alone for line 0.
std::string FindingPlace(const std::string& file, size_t line = 0);

void AddFinding(CheckReport& report, FindingKind kind, const std::string& where, const std::string& text);

// Whether a run would serve: no finding is a problem.
bool RunWouldServe(const CheckReport& report);

// Whether the check passes: a run would serve, and as the setup is written.
bool CheckPasses(const CheckReport& report);

// "WHERE: TEXT", the way each finding is printed.
std::string FindingLine(const Finding& finding);

// The closing line: whether a run would serve, and as written, and where to fix.
std::string VerdictLine(const CheckReport& report);

// "1 byte", "20 bytes"; "1 message", "3 messages" for CountText(3, "message",
// "messages").
std::string BytesText(uint64_t length);
std::string CountText(size_t count, const char* one, const char* many);

// Every finding on its own line, then the verdict line.
std::string FormatCheckReport(const CheckReport& report);

}  // namespace orvatrix
