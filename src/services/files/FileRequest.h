// The file request service: files from the sysop's databases and the server's
// information text, checked, then sent or rejected with a reason.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

// Given in place of the result by the database-mode dispatch: the accepted
// information reply then reads "No request > Sent Information".
inline constexpr const char* kNoRequestMark = "NC";

// Answers one file request ("N", "Y") or information request ("I") with one reply,
// or one per file of a lettered series; leaves the outcome text in `result`.
// Every call prepares its own Signature, taking the next rotating tagline, and
// writes to the hold file when the requester is held. The file name comes from a
// stranger: it is looked up inside the database directory only, and whatever it
// cannot name there (outside files, hidden names, directories, devices, FIFOs,
// names with control characters) gets the not-found rejection.
void AnswerFileRequest(RunState& state, const std::string& databaseName, const std::string& fileName,
                       const std::string& requestKind, std::string& result);

}  // namespace orvatrix
