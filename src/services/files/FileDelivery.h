// Sending a file that passed every check: the accepted reply with its greeting,
// the file's lines cut into "Split #" messages, the RequestTrailer lines and the
// Signature.
#pragma once

#include <string>
#include <string_view>

#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"
#include "run/RunState.h"
#include "services/files/FileRequestCall.h"

namespace orvatrix {

// Writes the greeting and its empty line when the sender's name is due one; the
// counter then starts at 60 characters.
void WriteGreetingIfDue(RunState& state, FileReplyCounter& counter);

// Streams the file's lines into the reply as body lines (guarded against reading
// as BBS commands and counted as written), cutting by the counting rule of file
// replies: a ContinuationBlock before every line that passes the part size, its
// subject line cut to `subjectWidth` characters. One line is held at a time.
void SendFileLines(RunState& state, LineReader& file, FileReplyCounter& counter, std::string_view subjectTail,
                   size_t subjectWidth = std::string_view::npos);

// The accepted reply of the requested file (the header line is already written),
// from its subject line to "/EX"; the file is closed once sent.
void DeliverRequestedFile(RunState& state, FileRequestCall& call);

}  // namespace orvatrix
