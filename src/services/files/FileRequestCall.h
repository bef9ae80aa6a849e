// SPDX-License-Identifier: GPL-3.0-or-later
// What one call of the file request service carries from its preparation to its
// last reply: the request as the requester wrote it, where its file lies, why it
// was refused, and the counters by which its replies are cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/BlockReader.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/SevenPlusErrorReport.h"

namespace orvatrix {

// Why a request is refused. None is the not-found rejection (or no rejection at
// all when every check passed). The next three refuse a file that would go as
// 7plus: empty, more than 255 parts at the requester's part size, or a code
// line that the BBS would take for a command. Mending refuses a request for
// parts, or with an error report, in lines of its own.
enum class ReasonCode { None, DIR, W, B, RJ, SevenPlusEmpty, SevenPlusParts, SevenPlusBbsCommand, Mending };

struct FileRequestCall {
  // As the requester (or the dispatcher, or a batch line) gave them; the file
  // name is "ORVATRIX.REP" for an information request.
  std::string DatabaseName;
  std::string FileName;
  bool Information = false;
  // The dispatcher gave the NoRequestMark.
  bool NoRequestMark = false;
  bool StartsSeries = false;
  // What a request that mends an earlier reply asks for: chosen parts (the
  // text after PART), or corrections for the error reports of its body. Such
  // a request is held to the size limit by what is sent.
  std::optional<std::string> PartList;
  FoundErrorReports Reports;
  bool Mends() const { return PartList.has_value() || !Reports.Reports.empty(); }
  // Where the reply began in the destination (Taken() before its header line).
  uint64_t ReplyStart = 0;

  // The database directory (upper-cased, ending with its separator) or the
  // server directory; the database number, 0 for an information request.
  std::string Directory;
  int DatabaseNumber = 0;
  std::string RequestTrailer;
  // The file name as it is looked up inside the directory, and the whole path.
  std::string NameInside;
  std::string Path;

  ReasonCode Reason = ReasonCode::None;
  // The file is there, but this user may not read it (the not-found rejection).
  bool Unreadable = false;
  std::string SizeText;
  std::string MatchedEntry;
  // The reason lines and the outcome of a Mending refusal.
  std::vector<std::string> MendingLines;
  std::string MendingOutcome;

  // TrailerAllowance and EstimatedParts are set by the checks; PartNumber and
  // RunningSize restart for every reply.
  FileReplyCounter Counter;
  // The requested file, open from the open check until it has been sent; its
  // text ends at a Ctrl-Z (uncut once it goes as 7plus).
  BlockReader File;
};

}  // namespace orvatrix
