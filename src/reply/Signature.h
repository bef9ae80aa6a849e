// SPDX-License-Identifier: GPL-3.0-or-later
// The Signature that ends every reply: the banner, with the trailer text of the
// service and the next tagline of the rotating tagline file in front of it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reply/ReplyWriter.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr const char* kRotateFile = "ROTATE.TRL";
// The signature trailer text of the file request service, which the subject
// search also copies as its trailer.
inline constexpr const char* kServerTrailerFile = "ORVATRIX.TRL";

// Sets Signature to Banner, then puts the trailer text of `trailerTextFile` (in
// Setup.ServerDir; "" for none) and then, when `withTagline`, the next tagline
// in front of it. A trailer text file is used only when it is longer than 3
// bytes, without its very last byte; a missing one is created empty.
void PrepareSignature(const RunContext& context, ReplyWriter& writer, std::string_view trailerTextFile,
                      bool withTagline);

// The next tagline of ROTATE.TRL in Setup.ServerDir, advancing its counter in
// place; nothing when the file is missing, unreadable or has no tagline line.
std::optional<std::string> TakeTagline(const RunContext& context);

// One take of the rotation, the way TakeTagline reads ROTATE.TRL: the counter of
// line 1 (below 1 it counts as 2) tells up to which line a reply reads, and the
// last line read that is not empty is the tagline; a take that reaches the
// file's last line starts the counter again from 1. `readLine` reads the next
// line after the counter line and says whether it was the file's last.
struct TaglineTake {
  std::string Tagline;
  // The line the tagline comes from (2, 3, ...); 0 when every line read is empty.
  size_t Line = 0;
  // The counter to be written back over line 1.
  float NextCounter = 0;
};
TaglineTake TakeFromRotation(float counter, const std::function<bool(std::string&)>& readLine);

// Line 1 as it is written back: the counter's number text padded with blanks
// to the line's `width`; nothing when the text is longer, and line 1 then stays
// as it is.
std::optional<std::string> RewrittenCounterLine(float counter, size_t width);

}  // namespace orvatrix
