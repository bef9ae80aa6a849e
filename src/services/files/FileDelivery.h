// SPDX-License-Identifier: GPL-3.0-or-later
// Sending a file that passed every check: the accepted reply with its greeting,
// the file's lines cut into "Split #" messages, the RequestTrailer lines and the
// Signature.
#pragma once

#include <string>
#include <string_view>

#include "reply/ReplyWriter.h"
#include "services/files/FileLineSender.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/FileRequestCall.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The characters the greeting and its empty line count towards the part size.
inline constexpr float kGreetingCount = 60;

// The subject line of the accepted reply, and what the "Split #" subjects of
// its later messages carry after the part number.
std::string AcceptedSubject(const FileRequestCall& call);
std::string SubjectTail(const FileRequestCall& call);

// What the greeting counts towards the part size: kGreetingCount when the
// sender's name is due one, else nothing.
float GreetingCount(const Request& request);

// Writes the greeting and its empty line when the sender's name is due one.
void WriteGreetingIfDue(const Request& request, ReplyWriter& writer);

// The accepted reply of the requested file (the header line is already written),
// from its subject line to "/EX"; the file is closed once sent. False, with
// call.Reason set and nothing of the reply written after its header line, when
// the file cannot go as text and 7plus refuses it.
bool DeliverRequestedFile(const RunContext& context, const Request& request, ReplyWriter& writer,
                          FileRequestCall& call);

}  // namespace orvatrix
