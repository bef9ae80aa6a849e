// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of mending a 7plus reply share: the example's report, message
// bodies as the request reader gives them, and lost lines shown in words.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/files/SevenPlusErrorReport.h"

namespace orvatrix::filetests {

// The error report of the format's example, as the classic decoder's Unix
// build writes it: 20000 bytes sent in 5 parts of 69 lines (45h), line 8 of
// part 2 and lines 3 and 5 of part 4 lost.
inline const std::string kExampleReport =
    " go_text. RANDOM.ERR\n"
    "7PLUS error report: RANDOM.BIN 045 20000\n"
    "02\n"
    "008 FFF\n"
    "04\n"
    "003 005 FFF\n"
    "[5E2408CA]\n"
    "00\n"
    "CRC 11AA\n"
    " stop_text.\n";

// A message body as the request reader gives it: lines cut at LF only, so a CR
// of a CR LF end stays.
inline std::vector<std::string> BodyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// What happens to lines of a 7plus reply on its way to the requester.
struct Loss {
  enum Kind { Line, Damage, Footer, Part } What;
  uint32_t PartNumber;
  uint32_t First = 0;  // the code line (Line, Damage), or the first of a run
  uint32_t Last = 0;   // the last of a run of lost lines (Line); the characters changed (Damage)
};

inline Loss Lost(uint32_t part, uint32_t line) { return {Loss::Line, part, line, line}; }
inline Loss LostRun(uint32_t part, uint32_t first, uint32_t last) { return {Loss::Line, part, first, last}; }
inline Loss Damaged(uint32_t part, uint32_t line, uint32_t characters) {
  return {Loss::Damage, part, line, characters};
}
inline Loss FooterLost(uint32_t part) { return {Loss::Footer, part}; }
inline Loss PartLost(uint32_t part) { return {Loss::Part, part}; }

// The reply (messages with 7plus parts, lines ended by CR LF) as it arrives
// after the losses: the header of each part is the line that begins
// " go_7+.", its footer the next that begins " stop_7+.", its code lines those
// between. A damaged line has characters 5, 28, ... changed.
inline std::string ArrivedAfter(const std::string& reply, const std::vector<Loss>& losses) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = reply.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(reply.substr(start, end - start));
  }
  std::vector<std::pair<size_t, size_t>> parts;  // header and footer of each
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind(" go_7+.", 0) == 0) parts.push_back({k, k});
    if (lines[k].rfind(" stop_7+.", 0) == 0 && !parts.empty()) parts.back().second = k;
  }
  std::set<size_t> gone;
  for (const Loss& loss : losses) {
    const auto [header, footer] = parts.at(loss.PartNumber - 1);
    switch (loss.What) {
      case Loss::Line:
        for (uint32_t line = loss.First; line <= loss.Last; ++line) gone.insert(header + 1 + line);
        break;
      case Loss::Damage:
        for (uint32_t k = 0; k < loss.Last; ++k) {
          char& c = lines[header + 1 + loss.First][5 + 23 * k];
          c = c == '!' ? '"' : '!';
        }
        break;
      case Loss::Footer:
        gone.insert(footer);
        break;
      case Loss::Part:
        for (size_t k = header; k <= footer; ++k) gone.insert(k);
        break;
    }
  }
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!gone.count(k)) text += lines[k] + "\r\n";
  }
  return text;
}

// An error report as a requester sends it back: in a CR LF mail whose program
// added blanks at the line ends, between a greeting and a farewell.
inline std::string InAMail(const std::string& report) {
  std::string mail = "Hello, parts of RANDOM.BIN came damaged:\r\n\r\n";
  for (const char c : report) mail += c == '\n' ? std::string("  \r\n") : std::string(1, c);
  return mail + "73\r\n";
}

// Lost lines as "2:8 4:3,5".
inline std::string Shown(const std::vector<SevenPlusLostLines>& lost) {
  std::string shown;
  for (const SevenPlusLostLines& part : lost) {
    shown += (shown.empty() ? "" : " ") + std::to_string(part.Part) + ":";
    for (size_t k = 0; k < part.Lines.size(); ++k) shown += (k ? "," : "") + std::to_string(part.Lines[k]);
  }
  return shown;
}

}  // namespace orvatrix::filetests
