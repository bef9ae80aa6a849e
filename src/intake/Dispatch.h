// Subject dispatch: which service answers a request, with which arguments.
#pragma once

#include <string>

#include "state/RunState.h"

namespace orvatrix {

enum class ServiceKind { FileRequest, BatchRequest, Unrecognized, Directory, DatabaseSearch };

// The choice for one request; only the fields of the chosen service carry
// anything.
struct DispatchDecision {
  ServiceKind Service = ServiceKind::Unrecognized;
  // File request: database name, file name, RequestKind ("N" or "I"), and whether
  // the NoRequestMark "NC" stands in place of the result.
  std::string DatabaseName;
  std::string FileName;
  std::string RequestKind;
  bool NoRequestMark = false;
  // Directory request: directory name, criteria and the search flag.
  std::string DirectoryName;
  std::string Criteria;
  bool Search = false;
  // Database search: the first word and the request's number.
  std::string Kind;
  std::string Number;
};

// The second to fifth words joined by single blanks, without leading or trailing
// blanks: the text that FIND and INDEX search for.
std::string SearchText(const RequestRecord& request);

// The dispatch table, first match wins; a pure function of the request and mode.
DispatchDecision DecideDispatch(const RequestRecord& request, bool databaseMode);

// Tests the mode, decides and calls the one service, whose outcome ends up in
// Request.Result.
void DispatchRequest(RunState& state);

}  // namespace orvatrix
