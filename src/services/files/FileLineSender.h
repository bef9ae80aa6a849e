// SPDX-License-Identifier: GPL-3.0-or-later
// Sending the text lines of an open file as the body of a file reply, cut into
// parts by the counting rule of file replies, at close to the speed of copying
// the file and with memory of one block whatever the file holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/BlockReader.h"
#include "reply/ReplyWriter.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/TextCarriage.h"
#include "state/Request.h"
#include "state/RunContext.h"
#include "text/BbsLineGuard.h"

namespace orvatrix {

// The file is read in blocks of this size.
inline constexpr size_t kSendBlockSize = 1024 * 1024;
// A piece of a long line is looked at whole while the line passes through the
// block, with the rest of the piece before it still held: the block holds two.
inline constexpr size_t kShortestSendBlock = 2 * kBbsLinePiece;

// Sends the lines of `file` (just opened, its text cut at Ctrl-Z) into the
// reply as body lines, from its start to the end of its text. The lines are
// those of the text file rules: a line ends at LF, a CR right before the LF is
// not part of it (a lone CR is), the last line may lack its line end, and every
// line is written with CR LF and guarded as every body line is: a blank before
// each piece that the BBS would take for a command, counted as written.
//
// Every line is counted by the counting rule of file replies before it is
// written, with its whole written length, and a ContinuationBlock (subject line
// cut to `subjectWidth` characters) comes before every line that passes the
// part size. Lines that end with CR LF in the file, need no guard and follow no
// cut are already as the reply wants them and go out straight from the block,
// many at a time. A line longer than the block is measured by reading on to its
// end and then read again from its start, so no line is ever held whole.
//
// `blockSize` is the size of the one block held, at least kShortestSendBlock;
// smaller blocks than the default serve to test the block edges.
//
// With `carriage`, the text is held to the rule of TextCarriage.h in the same
// pass, read up to the file's length at open with every Ctrl-Z but a last byte
// found as a byte the rule refuses; the sending stops at the first byte or line
// that shows the file cannot go as text, and what was written of the reply then
// is for the caller to cut back. Bytes of the reply's own (not lent
// from the block) may stay held in the reply when this returns.
void SendFileLines(const Request& request, ReplyWriter& writer, BlockReader& file, FileReplyCounter& counter,
                   std::string_view subjectTail, size_t subjectWidth = std::string_view::npos,
                   size_t blockSize = kSendBlockSize, FileCarriageCheck* carriage = nullptr);

}  // namespace orvatrix
