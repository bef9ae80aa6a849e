#include "intake/SizeLimits.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool KeyMatches(const std::string& key, const std::string& address) {
  if (key == "LOCAL" && address.find('.') == std::string::npos) return true;
  if (address.find(key) == std::string::npos) return false;
  return (!key.empty() && key.back() == '.') || EndsWith(address, key);
}

}  // namespace

bool MatchSizeLimitLine(const std::string& line, const std::string& returnAddress, float setupSizeLimit,
                        SizeLimits& limits) {
  const std::string_view content = TrimLeadingBlanks(line);
  if (!content.empty() && content.front() == ';') return false;
  const size_t blank = line.find(' ');
  const std::string key = blank == std::string::npos ? std::string() : ToUpperAscii(line.substr(0, blank));
  if (!KeyMatches(key, returnAddress)) return false;
  // A line without a blank has an empty key, so all of it is the rest.
  const std::string rest = blank == std::string::npos ? line : line.substr(blank);
  limits.PartSize = ToSingle(NumberValue(rest));
  limits.Hold = ToUpperAscii(line).find("HOLD") != std::string::npos ? 1 : 0;
  const size_t star = line.find('*');
  if (star != std::string::npos) {
    limits.SizeLimit = ToSingle(static_cast<double>(setupSizeLimit) * NumberValue(line.substr(star + 1)));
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
