// What one call of the file request service carries from its preparation to its
// last reply: the request as the requester wrote it, where its file lies, why it
// was refused, and the counters by which its replies are cut.
#pragma once

#include <string>

#include "platform/BlockReader.h"
#include "services/files/FileReplyCounter.h"

namespace orvatrix {

// Why a request is refused. None is the not-found rejection (or no rejection at
// all when every check passed). The last three refuse a file that would go as
// 7plus: empty, more than 255 parts at the requester's part size, or a code
// line that the BBS would take for a command.
enum class ReasonCode { None, DIR, W, B, RJ, SevenPlusEmpty, SevenPlusParts, SevenPlusBbsCommand };

struct FileRequestCall {
  // As the requester (or the dispatcher, or a batch line) gave them; the file
  // name is "ORVATRIX.REP" for an information request.
  std::string DatabaseName;
  std::string FileName;
  bool Information = false;
  // The dispatcher gave the NoRequestMark.
  bool NoRequestMark = false;
  bool StartsSeries = false;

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

  // TrailerAllowance and EstimatedParts are set by the checks; PartNumber and
  // RunningSize restart for every reply.
  FileReplyCounter Counter;
  // The requested file, open from the open check until it has been sent; its
  // text ends at a Ctrl-Z (uncut once it goes as 7plus).
  BlockReader File;
};

}  // namespace orvatrix
