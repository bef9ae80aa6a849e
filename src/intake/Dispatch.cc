// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Dispatch.h"

#include "intake/RequestReader.h"
#include "platform/FileSystem.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

FileRequestArguments InformationRequest() { return {"Information", "I", kInformationKind}; }

// The word after a file name that asks for chosen parts of the reply.
constexpr const char* kPartWord = "PART";

// A request for the file named by the word after the database word (words
// counted from 0): the whole reply, or, when the next word is PART, the parts
// that the rest of the subject lists. The list is taken from the subject, not
// from the words, which end at the seventh: "2 - 4, 7" has blanks.
FileRequestArguments NamedFileRequest(const Request& request, size_t databaseWord) {
  const auto& words = request.Words;
  FileRequestArguments arguments{words[databaseWord], words[databaseWord + 1], kNamedFileKind};
  if (words[databaseWord + 2] == kPartWord) arguments.PartList = SubjectAfterWords(request.Subject, databaseWord + 3);
  return arguments;
}

// The outcome of each service as the request log shows it. A database server's
// information request gives the NoRequestMark in place of the result, so its
// outcome is "OK" whatever the reply.
Outcome Answer(const RunContext& context, const Request& request, ReplyWriter& writer,
               const FileRequestArguments& arguments) {
  Outcome outcome = AnswerFileRequest(context, request, writer, arguments);
  if (arguments.NoRequestMark) outcome.Result = kResultOk;
  return outcome;
}
Outcome Answer(const RunContext& context, const Request& request, ReplyWriter& writer,
               const BatchRequestArguments& arguments) {
  return AnswerBatchRequest(context, request, writer, arguments);
}
Outcome Answer(const RunContext& context, const Request& request, ReplyWriter& writer,
               const UnrecognizedRequestArguments& arguments) {
  return AnswerUnrecognizedRequest(context, request, writer, arguments);
}
Outcome Answer(const RunContext& context, const Request& request, ReplyWriter& writer,
               const DirectoryRequestArguments& arguments) {
  return AnswerDirectoryRequest(context, request, writer, arguments);
}
Outcome Answer(const RunContext& context, const Request& request, ReplyWriter& writer,
               const SubjectSearchArguments& arguments) {
  return AnswerSubjectSearch(context, request, writer, arguments);
}

}  // namespace

std::string SearchText(const Request& request) {
  const auto& w = request.Words;
  return std::string(TrimBlanks(w[1] + " " + w[2] + " " + w[3] + " " + w[4]));
}

DispatchDecision DecideDispatch(const Request& request, bool databaseMode) {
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
  if (keyword.size() == 2 && keyword[0] == 'D') return NamedFileRequest(request, 0);
  if (keyword == "GET" || keyword == "D" || keyword == "REQFIL") return NamedFileRequest(request, 1);
  if (!keyword.empty() && keyword[0] == 'W') return DirectoryRequestArguments{words[1], words[2], false};
  if (keyword == "FIND" || keyword == "INDEX") return DirectoryRequestArguments{words[1], SearchText(request), true};
  if ((!keyword.empty() && keyword[0] == 'I') || keyword == "H" || keyword == "HELP") return InformationRequest();
  if (keyword == "BATCH" || keyword.empty()) {
    if (request.FirstBodyLine.compare(0, 3, "/EX") == 0) return UnrecognizedRequestArguments{};
    return BatchRequestArguments{};
  }
  return UnrecognizedRequestArguments{};
}

Outcome DispatchRequest(const RunContext& context, const Request& request, ReplyWriter& writer) {
  const bool databaseMode = IsOrdinaryFile(context.TheDoor, DatabaseFileName(context));
  const DispatchDecision decision = DecideDispatch(request, databaseMode);
  return std::visit([&](const auto& arguments) { return Answer(context, request, writer, arguments); }, decision);
}

}  // namespace orvatrix
