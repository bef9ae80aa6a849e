// SPDX-License-Identifier: GPL-3.0-or-later
// The setup file ORVACONF.CFG through LoadSetup: whatever the file holds, a
// setup that loads has its floors and at most 50 databases, each with a name and
// a path free of blanks, and nothing beyond the loaded entries.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "run/Setup.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetBox({});
  WriteBoxFile("ORVACONF.CFG", AsText(data, size));
  RunState state(FuzzDoor());
  if (!LoadSetup(state)) return 0;

  const SetupValues& setup = state.Context.Setup;
  Check(setup.SizeLimit >= 500 && std::isfinite(setup.SizeLimit), "the size limit lost its floor",
        [&] { return std::to_string(setup.SizeLimit); });
  Check(setup.PartSize >= 100 && std::isfinite(setup.PartSize), "the part size lost its floor",
        [&] { return std::to_string(setup.PartSize); });
  Check(state.Context.DatabaseEnd >= 1 && state.Context.DatabaseEnd <= kMaxDatabases + 1, "DatabaseEnd out of range",
        [&] { return std::to_string(state.Context.DatabaseEnd); });
  for (int k = 0; k < static_cast<int>(state.Context.Databases.size()); ++k) {
    const DatabaseEntry& entry = state.Context.Databases[k];
    auto where = [&] {
      return "database " + std::to_string(k) + ": [" + Shown(entry.Name) + "] [" + Shown(entry.Path) + "] [" +
             Shown(entry.Description) + "]";
    };
    if (k == 0 || k >= state.Context.DatabaseEnd) {
      Check(entry.Name.empty() && entry.Path.empty() && entry.Description.empty(),
            "an entry outside the loaded ones holds something", where);
      continue;
    }
    Check(entry.Name.find(' ') == std::string::npos && entry.Path.find(' ') == std::string::npos,
          "a database name or path holds a blank", where);
    Check(!entry.Description.starts_with(' '), "a description keeps its leading blanks", where);
  }
  return 0;
}
