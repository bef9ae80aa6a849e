// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a private directory that every input starts in
// afresh, a host with a fixed clock and memory figure and a captured console, a
// run state over that directory, and the checks a target makes on what the
// system wrote. A failed check prints what failed and aborts, which libFuzzer
// and the corpus replay both report as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Door.h"
#include "run/RunState.h"

namespace orvatrix::fuzz {

// The size limit and part size a search target sets for the request it answers.
struct Limits {
  float SizeLimit;
  float PartSize;
};


// A file of a fixture: host path relative to the box ("/" separated) and bytes.
using FixtureFile = std::pair<std::string, std::string>;
using Fixture = std::vector<FixtureFile>;

// Lines each ended by CR LF.
std::string Crlf(const std::vector<std::string>& lines);

// The setup file for a server in `serverDir` with the given limits and records
// ("n~ Name ~ Path ~ Description" from {Name, Path, Description}).
std::string SetupText(const std::string& sizeLimit, const std::string& partSize, const std::string& serverDir,
                      const std::vector<std::vector<std::string>>& records);

// The box directory whose files outlive an input: large fixture parts that no
// run writes to are kept there instead of being written anew for every input.
inline constexpr const char* kKeptDirectory = "KEPT";

// Makes the process's box on first use and moves into it; then empties it and
// writes the fixture. The files of `kept` (paths under kKeptDirectory) are
// written anew only when the names found there differ from theirs. The
// box lies in its own directory under TMPDIR (or /tmp), which holds nothing
// else, and goes when the process exits normally.
void ResetBox(const Fixture& fixture, const Fixture& kept = {});

// The directory the box lies in: it must hold the box alone after any input.
const std::string& BoxParent();

void WriteBoxFile(const std::string& path, std::string_view contents);
// The file's bytes, or "" when it is missing.
std::string ReadBoxFile(const std::string& path);
bool BoxFileExists(const std::string& path);
// The names in a box directory, sorted.
std::vector<std::string> ListBox(const std::string& path = ".");

// The host of every target: clock 12-31-1994 23:59:59, 123456 bytes free, no
// environment, no callbook, a plain console whose output is captured and
// dropped; the files are the real ones.
Door& FuzzDoor();

// A fresh run state for the default server REQFIL with the box's ORVACONF.CFG
// loaded; the previous one goes.
RunState& FreshState();

// The number of file descriptors the process holds open.
size_t OpenDescriptorCount();

// Prints `what` and `detail` to standard error and aborts.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});

inline void Check(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// `explain` gives the detail; it is called only when the check fails, so that
// passing inputs cost no text.
template <typename Explain>
void Check(bool holds, std::string_view what, Explain&& explain) {
  if (!holds) Fail(what, std::string(explain()));
}

// A text shown with its control bytes escaped, cut to a readable length.
std::string Shown(std::string_view text, size_t limit = 2000);

// Checks a file of BBS messages (replies or a log): the BBS imports it message by
// message, reading each line in pieces of 79 bytes, so every message starts with
// a send line ("SP ", after empty lines only), it ends with the line "/EX", no
// other piece of any line begins with "/EX" or "/AB" in any case, and the text
// ends with a complete end line. An empty text holds no message and passes. With `lastMayStayOpen` the
// last message may lack its end line (a log that a failed run leaves for the next
// run to go on with), but no line may be cut.
void CheckMessageFile(std::string_view text, std::string_view label, bool lastMayStayOpen = false);

// The lines of a text file read one by one through the platform's line reader:
// the reference that the block scanners of the services must agree with.
std::vector<std::string> FileLines(const std::string& dosName);

// The input cut at its first LF: the part before (without a CR right before the
// LF) and the rest after it; without LF all of it is the first part.
std::pair<std::string, std::string> SplitFirstLine(std::string_view input);

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace orvatrix::fuzz
