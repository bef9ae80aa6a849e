// SPDX-License-Identifier: GPL-3.0-or-later
// The subject database search of a database server: subject lists, the list of
// the server directory's databases, and the entry for a number.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The subject database whose presence makes a database server:
// Setup.ServerDir + RequestFile less its last three characters + ".DAT".
std::string DatabaseFileName(const RunContext& context);

// What a database server's subject search asks for: the kind (the subject's
// first word: W, WHAT, WD, or any word for the entry of a number) and the
// request's number.
struct SubjectSearchArguments {
  std::string Kind;
  std::string Number;
};

// Answers one request from the server's .DAT file with one reply assembled in
// memory and appended to the output file in one write; the outcome is "OK".
Outcome AnswerSubjectSearch(const RunContext& context, const Request& request, ReplyWriter& writer,
                            const SubjectSearchArguments& arguments);

}  // namespace orvatrix
