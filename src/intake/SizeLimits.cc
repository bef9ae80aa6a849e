// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SizeLimits.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// Whether "HOLD" stands anywhere in the line, case aside.
bool ContainsHold(std::string_view line) {
  for (size_t at = 0; at + 4 <= line.size(); ++at) {
    if ((line[at] == 'H' || line[at] == 'h') && StartsWithIgnoreCase(line.substr(at), "HOLD")) return true;
  }
  return false;
}

}  // namespace

PartConfigLine ReadPartConfigLine(std::string_view line) {
  PartConfigLine read;
  const std::string_view content = TrimLeadingBlanks(line);
  read.Comment = !content.empty() && content.front() == ';';
  const size_t blank = line.find(' ');
  if (blank != std::string_view::npos) read.Key = ToUpperAscii(line.substr(0, blank));
  // A line without a blank has an empty key, so all of it is the rest.
  read.PartSizeText = blank == std::string_view::npos ? line : line.substr(blank);
  if (const size_t star = line.find('*'); star != std::string_view::npos) read.FactorText = line.substr(star + 1);
  return read;
}

bool KeyMatchesAddress(std::string_view key, std::string_view address) {
  if (key == "LOCAL" && address.find('.') == std::string_view::npos) return true;
  if (address.find(key) == std::string_view::npos) return false;
  return (!key.empty() && key.back() == '.') || address.ends_with(key);
}

bool MatchSizeLimitLine(const std::string& line, const std::string& returnAddress, float setupSizeLimit,
                        SizeLimits& limits) {
  const PartConfigLine entry = ReadPartConfigLine(line);
  if (entry.Comment || !KeyMatchesAddress(entry.Key, returnAddress)) return false;
  limits.PartSize = ToSingle(NumberValue(entry.PartSizeText));
  limits.Hold = ContainsHold(line) ? 1 : 0;
  if (entry.FactorText) {
    limits.SizeLimit = ToSingle(static_cast<double>(setupSizeLimit) * NumberValue(*entry.FactorText));
  }
  return true;
}

void ApplySizeLimitFloors(SizeLimits& limits, const SetupValues& setup) {
  if (!(limits.PartSize >= 1)) limits.PartSize = setup.PartSize;
  if (limits.SizeLimit == 0) limits.SizeLimit = setup.SizeLimit;
  if (!(limits.SizeLimit >= kSizeLimitFloor)) limits.SizeLimit = kSizeLimitFloor;
}

void ApplySizeLimits(const RunContext& context, Request& request) {
  SizeLimits limits;
  limits.SizeLimit = context.Setup.SizeLimit;
  LineReader file;
  if (file.OpenIfPresent(context.TheDoor, kPartConfigFile)) {
    std::string line;
    while (!file.AtEnd()) {
      file.ReadLine(line);
      if (MatchSizeLimitLine(line, request.ReturnAddress, context.Setup.SizeLimit, limits)) break;
    }
  }
  ApplySizeLimitFloors(limits, context.Setup);
  request.SizeLimit = limits.SizeLimit;
  request.PartSize = limits.PartSize;
  request.Hold = limits.Hold;
}

}  // namespace orvatrix
