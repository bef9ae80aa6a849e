// SPDX-License-Identifier: GPL-3.0-or-later
// The reply of the subject search, assembled in memory as one text, and the size
// rule that holds it near Request.SizeLimit and cuts it into messages. Lengths
// are those of the whole text, CR LF pairs and cut lines included.
#pragma once

#include <string>
#include <string_view>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The line that ends every message of the reply.
inline constexpr const char* kMessageEnd = "/EX";

struct SubjectReply {
  std::string Text;
  // The length at which the next cut comes: a multiple of Request.PartSize.
  float NextCutLength = 0;
  float PartNumber = 1;
  // Set once the first trailer line has been added: a cut in the trailer puts an
  // empty line before its label.
  bool TrailerStarted = false;
  // Set once a notice has replaced the text. From then on the size limit no
  // longer applies, so that a long trailer cannot call for the notice again;
  // the cuts still do.
  bool NoticeGiven = false;
};

SubjectReply StartSubjectReply(const Request& request);

// Adds one of the reply's own lines, guarded as every written line is, and CR LF.
void AddReplyLine(SubjectReply& reply, std::string_view text);

// Adds a line taken from a file, guarded against being read as a BBS command,
// and CR LF.
void AddFileLine(SubjectReply& reply, std::string_view line);

// Drops the text and puts the notice, lines ended by CR LF, in its place.
void ReplaceWithNotice(SubjectReply& reply, std::string_view notice);

// The most bytes of one file line that are held while the size limit applies. A
// line longer than this passes the limit by itself wherever it is added, so it
// is never held whole: the too-large notice takes its place.
size_t HeldLineLimit(const Request& request);

// The size rule. When the text is longer than Request.SizeLimit (and no notice
// has been given) it becomes the too-large notice and the rule answers true:
// the scan or trailer in progress ends. Otherwise, when the text has reached the
// next cut length, the current message ends here and the next one begins.
bool ApplySizeRule(SubjectReply& reply, const RunContext& context, const Request& request);

}  // namespace orvatrix
