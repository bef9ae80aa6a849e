// SPDX-License-Identifier: GPL-3.0-or-later
// ROTATE.TRL through TakeTagline, three replies in a row: a tagline is one of the
// file's lines after the counter (or empty), and the only bytes that change are
// those of the counter line, rewritten in place with a number text and blanks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "reply/Signature.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(AsText(data, size));
  ResetBox({{"ORVACONF.CFG", SetupText("20000", "5000", "SRV\\", {})}, {"SRV/ROTATE.TRL", original}});
  const std::vector<std::string> lines = FileLines("SRV\\ROTATE.TRL");
  const size_t counterWidth = lines.empty() ? 0 : lines[0].size();

  RunState& state = FreshState();
  for (int reply = 0; reply < 3; ++reply) {
    const std::optional<std::string> tagline = TakeTagline(state.Context);
    const std::string now = ReadBoxFile("SRV/ROTATE.TRL");
    auto shown = [&] { return "file before:\n" + Shown(original) + "\nfile now:\n" + Shown(now); };
    if (tagline) {
      bool isLine = tagline->empty();
      for (size_t i = 1; i < lines.size() && !isLine; ++i) isLine = lines[i] == *tagline;
      Check(isLine, "the tagline is no line of the file", [&] { return "tagline " + Shown(*tagline) + "\n" + shown(); });
    }
    Check(now.size() == original.size(), "the tagline file changed its length", shown);
    Check(now.compare(counterWidth, std::string::npos, original, counterWidth) == 0,
          "the tagline file changed beyond its counter line", shown);
    const std::string counter = now.substr(0, counterWidth);
    Check(counter == original.substr(0, counterWidth) ||
              counter.find_first_not_of(" 0123456789.E+-") == std::string::npos,
          "the counter line was rewritten with more than a number text and blanks", shown);
  }
  return 0;
}
