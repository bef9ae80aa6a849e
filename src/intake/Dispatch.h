// SPDX-License-Identifier: GPL-3.0-or-later
// Subject dispatch: which service answers a request, with which arguments.
#pragma once

#include <string>
#include <variant>

#include "reply/ReplyWriter.h"
#include "services/database/DatabaseSearch.h"
#include "services/directory/DirectoryService.h"
#include "services/files/BatchRequest.h"
#include "services/files/FileRequest.h"
#include "services/files/UnrecognizedRequest.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The choice for one request: the argument record of the one service that
// answers it.
using DispatchDecision = std::variant<FileRequestArguments, BatchRequestArguments, UnrecognizedRequestArguments,
                                      DirectoryRequestArguments, SubjectSearchArguments>;

// The second to fifth words joined by single blanks, without leading or trailing
// blanks: the text that FIND and INDEX search for.
std::string SearchText(const Request& request);

// The dispatch table, first match wins; a pure function of the request and mode.
// It alone says what a batch request is: the first word BATCH, or none.
DispatchDecision DecideDispatch(const Request& request, bool databaseMode);

// Tests the mode, decides and calls the one service, and gives its outcome.
Outcome DispatchRequest(const RunContext& context, const Request& request, ReplyWriter& writer);

}  // namespace orvatrix
