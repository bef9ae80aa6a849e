// What the tests of mending a 7plus reply share: the example's report, message
// bodies as the request reader gives them, and lost lines shown in words.
#pragma once

#include <string>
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
