#include "intake/Dispatch.h"

#include "platform/FileSystem.h"
#include "services/database/DatabaseSearch.h"
#include "services/directory/DirectoryService.h"
#include "services/files/BatchRequest.h"
#include "services/files/FileRequest.h"
#include "services/files/UnrecognizedRequest.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

DispatchDecision FileRequestOf(std::string databaseName, std::string fileName, std::string kind) {
  DispatchDecision decision;
  decision.Service = ServiceKind::FileRequest;
  decision.DatabaseName = std::move(databaseName);
  decision.FileName = std::move(fileName);
  decision.RequestKind = std::move(kind);
  return decision;
}

DispatchDecision InformationRequest() { return FileRequestOf("Information", "I", "I"); }

DispatchDecision DirectoryRequestOf(std::string directoryName, std::string criteria, bool search) {
  DispatchDecision decision;
  decision.Service = ServiceKind::Directory;
  decision.DirectoryName = std::move(directoryName);
  decision.Criteria = std::move(criteria);
  decision.Search = search;
  return decision;
}

DispatchDecision Of(ServiceKind service) {
  DispatchDecision decision;
  decision.Service = service;
  return decision;
}

}  // namespace

std::string SearchText(const RequestRecord& request) {
  const auto& w = request.Words;
  return std::string(TrimBlanks(w[1] + " " + w[2] + " " + w[3] + " " + w[4]));
}

DispatchDecision DecideDispatch(const RequestRecord& request, bool databaseMode) {
  const auto& words = request.Words;
  const std::string& keyword = words[0];
  if (databaseMode) {
    if (keyword.empty() || keyword == "I" || keyword == "INFO" || keyword == "H" || keyword == "HELP") {
      DispatchDecision decision = InformationRequest();
      decision.NoRequestMark = true;
      return decision;
    }
    DispatchDecision decision = Of(ServiceKind::DatabaseSearch);
    decision.Kind = keyword;
    decision.Number = request.Number;
    return decision;
  }
  if (keyword.size() == 2 && keyword[0] == 'D') return FileRequestOf(words[0], words[1], "N");
  if (keyword == "GET" || keyword == "D" || keyword == "REQFIL") return FileRequestOf(words[1], words[2], "N");
  if (!keyword.empty() && keyword[0] == 'W') return DirectoryRequestOf(words[1], words[2], false);
  if (keyword == "FIND" || keyword == "INDEX") return DirectoryRequestOf(words[1], SearchText(request), true);
  if ((!keyword.empty() && keyword[0] == 'I') || keyword == "H" || keyword == "HELP") return InformationRequest();
  if (keyword == "BATCH" || keyword.empty()) {
    if (request.FirstBodyLine.compare(0, 3, "/EX") == 0) return Of(ServiceKind::Unrecognized);
    return Of(ServiceKind::BatchRequest);
  }
  return Of(ServiceKind::Unrecognized);
}

void DispatchRequest(RunState& state) {
  const bool databaseMode = IsOrdinaryFile(DatabaseFileName(state));
  const DispatchDecision decision = DecideDispatch(state.Request, databaseMode);
  std::string& result = state.Request.Result;
  switch (decision.Service) {
    case ServiceKind::FileRequest:
      if (decision.NoRequestMark) {
        std::string mark = kNoRequestMark;
        AnswerFileRequest(state, decision.DatabaseName, decision.FileName, decision.RequestKind, mark);
      } else {
        AnswerFileRequest(state, decision.DatabaseName, decision.FileName, decision.RequestKind, result);
      }
      break;
    case ServiceKind::BatchRequest:
      AnswerBatchRequest(state, state.Request.FirstBodyLine, result);
      break;
    case ServiceKind::Unrecognized:
      AnswerUnrecognizedRequest(state, result);
      break;
    case ServiceKind::Directory:
      result = AnswerDirectoryRequest(state, decision.DirectoryName, decision.Criteria, decision.Search);
      break;
    case ServiceKind::DatabaseSearch:
      DatabaseSearch(state, decision.Kind, decision.Number, result);
      break;
  }
}

}  // namespace orvatrix
