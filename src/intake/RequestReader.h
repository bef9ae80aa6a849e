// SPDX-License-Identifier: GPL-3.0-or-later
// The request reader: the next message of the open request file into the Request.
#pragma once

#include "platform/LineReader.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// Reads the next message from `file`. False when the file ends before another
// header line; otherwise fills Sender, ReturnAddress, SenderName (through the
// sender check), Subject, FirstBodyLine, the body, HasEndLine, ReplyHeader,
// Words and Number, and leaves the file after the message's end line (or at the
// file's end).
bool ReadNextRequest(const RunContext& context, LineReader& file, Request& request);

// The call of a header line: the text from the second character after its first
// "<" up to the next blank, when that text is not empty and the blank follows.
bool HeaderCall(const std::string& line, std::string& call);

// The home address a routing line carries after its first "@", or "" when none.
std::string HomeAddress(const std::string& routingLine);

// Splits an upper-cased subject into its first seven words and the digits of the
// last word that holds any.
void SplitSubjectWords(const std::string& subject, std::array<std::string, 7>& words, std::string& number);

// The subject after its first `count` words as SplitSubjectWords counts them
// and the blank that ends the last of them; "" when it has fewer words.
std::string SubjectAfterWords(const std::string& subject, size_t count);

}  // namespace orvatrix
