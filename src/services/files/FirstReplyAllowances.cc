// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FirstReplyAllowances.h"

#include <set>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// The lengths of the taglines ROTATE.TRL can give: for a counter that names
// line N, the last line from line 2 to N that is not empty ("" when none is).
// Nothing when it gives none: missing, unreadable, or no line after line 1.
std::set<size_t> TaglineLengths(const RunContext& context) {
  std::set<size_t> lengths;
  try {
    LineReader file(context.TheDoor, context.Setup.ServerDir + kRotateFile);
    std::string line;
    file.ReadLine(line);
    size_t tagline = 0;
    while (!file.AtEnd()) {
      file.ReadLine(line);
      if (!line.empty()) tagline = line.size();
      lengths.insert(tagline);
    }
  } catch (const RunError&) {
    // As for the tagline itself: a file that cannot be read gives none.
  }
  return lengths;
}

}  // namespace

std::vector<float> PossibleTrailerAllowances(const RunContext& context, const std::string& requestTrailer) {
  ReplyWriter withoutTagline(context.TheDoor, context.OutputFile);
  PrepareSignature(context, withoutTagline, kServerTrailerFile, false);
  const double fixed = static_cast<double>(FileLength(context.TheDoor, requestTrailer)) +
                       static_cast<double>(withoutTagline.Signature.size());
  std::set<float> allowances;
  const std::set<size_t> taglines = TaglineLengths(context);
  if (taglines.empty()) allowances.insert(ToSingle(fixed));
  // A tagline comes first in the Signature, with its CR LF.
  for (const size_t tagline : taglines) allowances.insert(ToSingle(fixed + static_cast<double>(tagline + 2)));
  return {allowances.begin(), allowances.end()};
}

}  // namespace orvatrix
