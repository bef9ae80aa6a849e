// Subject dispatch: which service answers a request, with which arguments.
#pragma once

#include <string>
#include <variant>

#include "services/database/DatabaseSearch.h"
#include "services/directory/DirectoryService.h"
#include "services/files/BatchRequest.h"
#include "services/files/FileRequest.h"
#include "services/files/UnrecognizedRequest.h"
#include "state/RunState.h"

namespace orvatrix {

// The choice for one request: the argument record of the one service that
// answers it.
using DispatchDecision = std::variant<FileRequestArguments, BatchRequestArguments, UnrecognizedRequestArguments,
                                      DirectoryRequestArguments, SubjectSearchArguments>;

// The second to fifth words joined by single blanks, without leading or trailing
// blanks: the text that FIND and INDEX search for.
std::string SearchText(const RequestRecord& request);

// The dispatch table, first match wins; a pure function of the request and mode.
DispatchDecision DecideDispatch(const RequestRecord& request, bool databaseMode);

// Tests the mode, decides and calls the one service, whose outcome ends up in
// Request.Result.
void DispatchRequest(RunState& state);

}  // namespace orvatrix
