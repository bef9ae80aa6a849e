// The request reader: the next message of the open request file into the Request.
#pragma once

#include "state/RunState.h"

namespace orvatrix {

// Reads the next message. False when the file ends before another header line;
// otherwise fills Sender, ReturnAddress, SenderName (through the sender check),
// Subject, FirstBodyLine, ReplyHeader, Words and Number. Ordinary requests leave
// the file after their end-of-message line; batch requests (subject holding BATCH,
// or empty) right after the first body line.
bool ReadNextRequest(RunState& state);

// Whether a request is read as a batch, its body left to the batch service: its
// subject holds BATCH or is empty.
bool IsBatchRequest(const RequestRecord& request);

// The call of a header line: the text from the second character after its first
// "<" up to the next blank, when that text is not empty and the blank follows.
bool HeaderCall(const std::string& line, std::string& call);

// The home address a routing line carries after its first "@", or "" when none.
std::string HomeAddress(const std::string& routingLine);

// Splits an upper-cased subject into its first seven words and the digits of the
// last word that holds any.
void SplitSubjectWords(const std::string& subject, std::array<std::string, 7>& words, std::string& number);

}  // namespace orvatrix
