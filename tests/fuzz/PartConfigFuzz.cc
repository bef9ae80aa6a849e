// SPDX-License-Identifier: GPL-3.0-or-later
// ORVAPART.CFG through ApplySizeLimits, and line by line through
// MatchSizeLimitLine. The input's first line is the requester's return address,
// the rest is the file. The look-up over the file must agree with the first
// matching line, and the limits always keep their floors.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "intake/SizeLimits.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitFirstLine(AsText(data, size));
  const std::string& returnAddress = parts.first;
  const std::string& file = parts.second;
  ResetBox({{"ORVACONF.CFG", SetupText("20000", "5000", "", {})}, {"ORVAPART.CFG", file}});
  RunState& state = FreshState();
  state.Current.ReturnAddress = returnAddress;
  ApplySizeLimits(state.Context, state.Current);
  const Request& request = state.Current;

  auto shown = [&] {
    return "address " + Shown(returnAddress) + "\nsize limit " + std::to_string(request.SizeLimit) + ", part size " +
           std::to_string(request.PartSize) + ", hold " + std::to_string(request.Hold);
  };
  Check(std::isfinite(request.SizeLimit) && request.SizeLimit >= 500, "the size limit fell below its floor", shown);
  Check(std::isfinite(request.PartSize) && request.PartSize >= 1, "the part size fell below 1", shown);
  Check(request.Hold == 0 || request.Hold == 1, "the hold flag is neither 0 nor 1", shown);

  SizeLimits expected;
  for (const std::string& line : FileLines(kPartConfigFile)) {
    if (MatchSizeLimitLine(line, returnAddress, state.Context.Setup.SizeLimit, expected)) break;
  }
  ApplySizeLimitFloors(expected, state.Context.Setup);
  const bool same = (expected.SizeLimit == request.SizeLimit ||
                     (std::isnan(expected.SizeLimit) && std::isnan(request.SizeLimit))) &&
                    expected.PartSize == request.PartSize && expected.Hold == request.Hold;
  Check(same, "the look-up over the file disagrees with its lines taken one by one",
        [&] {
          return shown() + "\nline by line: size limit " + std::to_string(expected.SizeLimit) + ", part size " +
                 std::to_string(expected.PartSize) + ", hold " + std::to_string(expected.Hold);
        });
  return 0;
}
