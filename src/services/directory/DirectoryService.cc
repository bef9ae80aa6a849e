#include "services/directory/DirectoryService.h"

#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/directory/DatabaseList.h"
#include "services/directory/DirectoryListing.h"
#include "services/directory/DirectoryReply.h"
#include "services/directory/IndexSearch.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr const char* kSignatureTrailer = "ORVALIST.TRL";
constexpr const char* kListTrailer = "LIST.TRL";
constexpr const char* kOtherTrailer = "WHAT.TRL";

// The configured database whose name equals the directory name, case aside, as a
// whole; the first such in configured order, or none.
const DatabaseEntry* SelectedDatabase(const RunState& state, const std::string& directoryName) {
  const std::string wanted = ToUpperAscii(directoryName);
  for (int k = 1; k < state.DatabaseEnd; ++k) {
    if (ToUpperAscii(state.Databases[k].Name) == wanted) return &state.Databases[k];
  }
  return nullptr;
}

}  // namespace

std::string AnswerDirectoryRequest(RunState& state, const DirectoryRequestArguments& arguments) {
  const std::string& directoryName = arguments.DirectoryName;
  const std::string& criteria = arguments.Criteria;
  PrepareSignature(state, kSignatureTrailer, true);
  DirectoryCall call;
  OpenReplyDestination(state, true);
  WriteReplyLine(state, state.Request.ReplyHeader);

  if (arguments.Search) {
    WriteIndexSearch(state, call, directoryName, criteria);
  } else if (directoryName.empty()) {
    WriteDatabaseList(state, call);
  } else if (const DatabaseEntry* database = SelectedDatabase(state, directoryName)) {
    WriteDirectoryListing(state, call, *database, directoryName, criteria);
  } else {
    WriteInvalidDirectory(state, call);
  }

  const std::string trailer =
      state.Setup.ServerDir + (call.Kind == DirectoryReplyKind::List ? kListTrailer : kOtherTrailer);
  CopyTrailerLines(state, trailer);
  EndReply(state);
  return call.Result;
}

}  // namespace orvatrix
