// SPDX-License-Identifier: GPL-3.0-or-later
// What every reply of the directory service shares: the per-call state, the cut
// into "Orvapart #" messages, the greeting and the date stamp.
#pragma once

#include <string>
#include <string_view>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Which trailer file ends the reply: LIST.TRL for the database list and the
// invalid-directory reply, WHAT.TRL for everything else.
enum class DirectoryReplyKind { List, Other };

// The sysop's index of a database directory, one line per item.
inline constexpr const char* kIndexFile = "INDEX";

inline constexpr const char* kResultInvalidDirectory = "Invalid directory ";
inline constexpr const char* kResultNoneFound = "None found ";
inline constexpr const char* kResultSubstituted = "Substituted ";

// The state of one call, created at its start and dropped at its end.
struct DirectoryCall {
  std::string Result = kResultOk;
  DirectoryReplyKind Kind = DirectoryReplyKind::Other;
  float PartNumber = 1;
  // Characters counted towards the current message; what is counted differs by
  // reply kind.
  float RunningSize = 0;
  // Files that a listing leaves out for being larger than Request.SizeLimit.
  float OverLimitCount = 0;
};

// Whether the reply greets the sender (and apologises by name): the name has
// more than one character.
bool GreetsSender(const Request& request);

// The start of RunningSize for the list, the INDEX substitution and the search:
// the sender's name plus 40 when the sender is greeted, else 0.
float GreetingAllowance(const Request& request);

// "Hello, " + name + " here is the information you requested" and an empty line,
// when the sender is greeted.
void WriteHelloWhenGreeted(const Request& request, ReplyWriter& writer);

// " on " + date + " at " + time, taken now.
std::string OnDateAtTime(const RunContext& context);

// Counts `length` characters of the line about to be written; when that takes
// RunningSize past Request.PartSize, ends the message with the directory
// ContinuationBlock for the next part (with `subjectTail`) and restarts the
// count at 0, so that the line opens the new message uncounted.
void CountTowardsCut(const Request& request, ReplyWriter& writer, DirectoryCall& call, float length,
                     std::string_view subjectTail);

}  // namespace orvatrix
