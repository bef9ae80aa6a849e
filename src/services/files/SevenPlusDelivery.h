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
#include "services/files/FileReplyCounter.h"
#include "services/files/FileRequestCall.h"
#include "services/files/SevenPlus.h"
#include "state/RunState.h"

namespace orvatrix {

// The first body line of a 7plus reply, after the greeting.
std::string SevenPlusNoticeLine(uint32_t parts);

// What the messages of a 7plus reply count besides their parts' lines.
struct SevenPlusFit {
  float PartSize = 0;
  float Greeting = 0;  // 60 when the reply carries the greeting
  float TrailerAllowance = 0;
};

// The layout with the most code lines a part (up to 512) for which every
// message fits the part size; nothing for 0 bytes, or when no layout of at most
// 255 parts fits.
std::optional<SevenPlusLayout> FitSevenPlusLayout(uint64_t size, const SevenPlusFit& fit);

// Decides how an open file that passed its checks goes, from its bytes. As
// text: the file is at its start again and `sevenPlus` stays empty. As 7plus:
// the file is opened again uncut (a Ctrl-Z is data) at its start, and
// `sevenPlus` says how it is cut, named after `fileName`. Refused (empty, too
// many parts, or a code line that the BBS would take for a command): the
// reason, and nothing is sent.
ReasonCode ChooseSevenPlusIfBinary(RunState& state, BlockReader& file, const std::string& path,
                                   const std::string& fileName, const FileReplyCounter& counter,
                                   std::optional<SevenPlusFile>& sevenPlus);

// The same for the requested file of a call; false when it is refused, with
// call.Reason set. The information text always goes as text.
bool PassesSevenPlusChecks(RunState& state, FileRequestCall& call);

// The body of a file reply: the 7plus parts when `sevenPlus` is set, else the
// text lines of the file (SendFileLines).
void SendFileBody(RunState& state, BlockReader& file, const std::optional<SevenPlusFile>& sevenPlus,
                  FileReplyCounter& counter, std::string_view subjectTail,
                  size_t subjectWidth = std::string_view::npos);

// The reason line and the outcome text of the three 7plus refusals.
std::string SevenPlusRefusalLine(const RunState& state, ReasonCode reason);
const char* SevenPlusRefusalOutcome(ReasonCode reason);

// The rejection reply of a follow-on file of a lettered series that is refused
// as 7plus (its header line already written).
void WriteSevenPlusRefusal(RunState& state, const std::string& databaseName, const std::string& fileName,
                           ReasonCode reason);

}  // namespace orvatrix
