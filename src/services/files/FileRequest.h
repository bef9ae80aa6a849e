// SPDX-License-Identifier: GPL-3.0-or-later
// The file request service: files from the sysop's databases and the server's
// information text, checked, then sent or rejected with a reason.
#pragma once

#include <optional>
#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The RequestKind of a request for one named file, for the information file,
// and of an item of a batch request.
inline constexpr const char* kNamedFileKind = "N";
inline constexpr const char* kInformationKind = "I";
inline constexpr const char* kBatchItemKind = "Y";

// What a file request asks for.
struct FileRequestArguments {
  std::string DatabaseName;
  std::string FileName;
  std::string RequestKind;
  // The NoRequestMark of a database server's information request: its accepted
  // reply then reads "No request > Sent Information".
  bool NoRequestMark = false;
  // For a request of chosen parts of the reply: the text after the word PART
  // that follows the file name ("3", "2-4,7"), as the requester wrote it.
  std::optional<std::string> PartList = std::nullopt;
};

// Answers one file request or information request with one reply, or one per
// file of a lettered series, and gives the outcome text. A request for one
// named file may mend an earlier reply instead: with a part list it gets those
// messages of the reply (PartRequest.h), with 7plus error reports in its body
// their correction (CorrectionReply.h); neither starts a series. Every call
// prepares its own Signature, taking the next rotating tagline, and writes to
// the hold file when the requester is held. The file name comes from a stranger: it is looked
// up inside the database directory only, and whatever it cannot name there
// (outside files, hidden names, directories, devices, FIFOs, names with control
// characters) gets the not-found rejection.
Outcome AnswerFileRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                          const FileRequestArguments& arguments);

}  // namespace orvatrix
