// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS wildcard matcher on a name and a pattern (the input's first line and
// the rest). Beyond running cleanly on any bytes it keeps the rules that every
// caller relies on: a name without wildcards matches itself, "*.*" matches
// every name, case never matters, and a literal character of a matching pattern
// may be replaced by "?" or "*" without losing the match.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/DosWildcard.h"
#include "text/AsciiText.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitFirstLine(AsText(data, size));
  const std::string& name = parts.first;
  const std::string& pattern = parts.second;
  auto shown = [&] { return "name " + Shown(name) + "\npattern " + Shown(pattern); };
  const bool matches = MatchesDosPattern(name, pattern);

  Check(MatchesDosPattern(name, "*.*"), "*.* does not match a name", shown);
  if (!HasWildcard(name)) Check(MatchesDosPattern(name, name), "a name does not match itself", shown);
  Check(MatchesDosPattern(ToUpperAscii(name), ToLowerAscii(pattern)) == matches &&
            MatchesDosPattern(ToLowerAscii(name), ToUpperAscii(pattern)) == matches,
        "the match depends on case", shown);
  // Every position of a short pattern; longer ones cost too much per input.
  if (matches && pattern.size() <= 256) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '*' || c == '?' || c == '.') continue;
      for (const char wildcard : {'?', '*'}) {
        std::string wider = pattern;
        wider[i] = wildcard;
        Check(MatchesDosPattern(name, wider), "a wildcard in place of a matching character loses the match",
              [&] { return shown() + "\nwider pattern " + Shown(wider); });
      }
    }
  }
  return 0;
}
