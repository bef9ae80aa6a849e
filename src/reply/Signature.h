// The Signature that ends every reply: the banner, with the trailer text of the
// service and the next tagline of the rotating tagline file in front of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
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

}  // namespace orvatrix
