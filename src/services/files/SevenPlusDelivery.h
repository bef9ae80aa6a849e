// SPDX-License-Identifier: GPL-3.0-or-later
// Sending a requested file that a BBS message cannot carry as text (see
// TextCarriage.h) as 7plus: each 7plus part is one message of the reply, with
// the same "Accepted > " and "Split #" subjects, greeting, trailer lines and
// Signature as a text reply; the body is a notice line and then the part's
// lines. A text file goes exactly as before.
//
// The part size counts as for a text reply: the characters of the body lines
// without their line ends, the greeting as 60. A message carrying a 7plus part
// counts 69 for each of its lines (header, code lines, footer), the first also
// the greeting and the notice line, the last also the TrailerAllowance (the
// RequestTrailer and the Signature that follow it). Every part has as many code
// lines as lets every message fit the part size, the last part the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BlockReader.h"
#include "reply/ReplyWriter.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/FileRequestCall.h"
#include "services/files/SevenPlus.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The first body line of a 7plus reply, after the greeting.
std::string SevenPlusNoticeLine(uint32_t parts);

// Reads up to `size` bytes, as many as the file still has.
size_t ReadFully(BlockReader& file, char* into, size_t size);

// What the messages of a 7plus reply count besides their parts' lines.
struct SevenPlusFit {
  float PartSize = 0;
  float Greeting = 0;  // 60 when the reply carries the greeting
  float TrailerAllowance = 0;
};

// What the messages of a 7plus reply to this requester count besides their
// parts' lines, with this TrailerAllowance.
SevenPlusFit SevenPlusFitFor(const Request& request, float trailerAllowance);

// The layout with the most code lines a part (up to 512) for which every
// message fits the part size; nothing for 0 bytes, or when no layout of at most
// 255 parts fits.
std::optional<SevenPlusLayout> FitSevenPlusLayout(uint64_t size, const SevenPlusFit& fit);

// A file reply as its sender words it, and the file it carries.
struct FileReplyForm {
  // The requested file, open as the checks left it (its text cut at a Ctrl-Z),
  // where it lies, and its name as the requester gave it.
  BlockReader& File;
  const std::string& Path;
  const std::string& FileName;
  // The "Accepted > " line, and what the "Split #" subjects carry after the
  // part number, cut to SubjectWidth characters.
  std::string SubjectLine;
  std::string SubjectTail;
  size_t SubjectWidth = std::string_view::npos;
  // The information text is the sysop's own and goes as text whatever it holds.
  bool AlwaysText = false;
};

// How a file that cannot go as text goes as 7plus: opened again uncut at its
// start, and `sevenPlus` says how it is cut at the requester's part size with
// the counter's TrailerAllowance, named after the requested name; or the
// reason it cannot (empty, too many parts, a code line the BBS would take for
// a command).
ReasonCode ChooseSevenPlus(const RunContext& context, const Request& request, const FileReplyForm& form,
                           const FileReplyCounter& counter, std::optional<SevenPlusFile>& sevenPlus);

// Writes the lines of one 7plus part (header, code lines, footer) of a file
// open uncut, read at the part's offset.
class SevenPlusPartWriter {
 public:
  explicit SevenPlusPartWriter(const SevenPlusFile& sevenPlus);
  void Write(ReplyWriter& writer, BlockReader& file, uint32_t part);

 private:
  const SevenPlusFile& sevenPlus_;
  std::string bytes_;
  std::string out_;
};

// Writes a file reply whose header line is written, from its subject line to
// the end of its body: the subject line, the greeting when due, and the file
// as text lines (SendFileLines) when a BBS message can carry its bytes, else as
// 7plus. The file is read once for both: it is sent as text while the rule
// looks at each block read, and when the rule finds it cannot go as text, the
// reply is cut back to where its subject line began and the counter set back,
// and the file goes the 7plus way from there: opened again uncut (a Ctrl-Z is
// data). When 7plus cannot carry it either (empty, too many parts, or a code
// line that the BBS would take for a command) the reply is left as it was
// before the call, and the reason returned; otherwise ReasonCode::None.
ReasonCode SendFileReply(const RunContext& context, const Request& request, ReplyWriter& writer,
                         const FileReplyForm& form, FileReplyCounter& counter);

// The reason line and the outcome text of the three 7plus refusals.
std::string SevenPlusRefusalLine(const Request& request, ReasonCode reason);
const char* SevenPlusRefusalOutcome(ReasonCode reason);

// The rejection reply of a follow-on file of a lettered series that is refused
// as 7plus (its header line already written).
void WriteSevenPlusRefusal(const RunContext& context, const Request& request, ReplyWriter& writer,
                           const std::string& databaseName, const std::string& fileName, ReasonCode reason);

}  // namespace orvatrix
