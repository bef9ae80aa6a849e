#include "intake/Dispatch.h"

#include "platform/FileSystem.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

FileRequestArguments InformationRequest() { return {"Information", "I", kInformationKind}; }

// The outcome of each service as the request log shows it. A database server's
// information request gives the NoRequestMark in place of the result, so its
// outcome leaves Request.Result as it was.
std::string Answer(RunState& state, const FileRequestArguments& arguments) {
  std::string outcome = AnswerFileRequest(state, arguments);
  return arguments.NoRequestMark ? state.Request.Result : outcome;
}
std::string Answer(RunState& state, const BatchRequestArguments& arguments) {
  return AnswerBatchRequest(state, arguments);
}
std::string Answer(RunState& state, const UnrecognizedRequestArguments& arguments) {
  return AnswerUnrecognizedRequest(state, arguments);
}
std::string Answer(RunState& state, const DirectoryRequestArguments& arguments) {
  return AnswerDirectoryRequest(state, arguments);
}
std::string Answer(RunState& state, const SubjectSearchArguments& arguments) {
  return AnswerSubjectSearch(state, arguments);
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
      FileRequestArguments information = InformationRequest();
      information.NoRequestMark = true;
      return information;
    }
    return SubjectSearchArguments{keyword, request.Number};
  }
  if (keyword.size() == 2 && keyword[0] == 'D') return FileRequestArguments{words[0], words[1], kNamedFileKind};
  if (keyword == "GET" || keyword == "D" || keyword == "REQFIL") {
    return FileRequestArguments{words[1], words[2], kNamedFileKind};
  }
  if (!keyword.empty() && keyword[0] == 'W') return DirectoryRequestArguments{words[1], words[2], false};
  if (keyword == "FIND" || keyword == "INDEX") return DirectoryRequestArguments{words[1], SearchText(request), true};
  if ((!keyword.empty() && keyword[0] == 'I') || keyword == "H" || keyword == "HELP") return InformationRequest();
  if (keyword == "BATCH" || keyword.empty()) {
    if (request.FirstBodyLine.compare(0, 3, "/EX") == 0) return UnrecognizedRequestArguments{};
    return BatchRequestArguments{request.FirstBodyLine};
  }
  return UnrecognizedRequestArguments{};
}

void DispatchRequest(RunState& state) {
  const bool databaseMode = IsOrdinaryFile(state.TheDoor, DatabaseFileName(state));
  const DispatchDecision decision = DecideDispatch(state.Request, databaseMode);
  state.Request.Result = std::visit([&state](const auto& arguments) { return Answer(state, arguments); }, decision);
}

}  // namespace orvatrix
