// SPDX-License-Identifier: GPL-3.0-or-later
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
const DatabaseEntry* SelectedDatabase(const RunContext& context, const std::string& directoryName) {
  const std::string wanted = ToUpperAscii(directoryName);
  for (int k = 1; k < context.DatabaseEnd; ++k) {
    if (ToUpperAscii(context.Databases[k].Name) == wanted) return &context.Databases[k];
  }
  return nullptr;
}

}  // namespace

Outcome AnswerDirectoryRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                               const DirectoryRequestArguments& arguments) {
  const std::string& directoryName = arguments.DirectoryName;
  const std::string& criteria = arguments.Criteria;
  PrepareSignature(context, writer, kSignatureTrailer, true);
  DirectoryCall call;
  OpenReplyDestination(request, writer, true);
  WriteReplyLine(writer, request.ReplyHeader);

  if (arguments.Search) {
    WriteIndexSearch(context, request, writer, call, directoryName, criteria);
  } else if (directoryName.empty()) {
    WriteDatabaseList(context, request, writer, call);
  } else if (const DatabaseEntry* database = SelectedDatabase(context, directoryName)) {
    WriteDirectoryListing(context, request, writer, call, *database, directoryName, criteria);
  } else {
    WriteInvalidDirectory(context, request, writer, call);
  }

  const std::string trailer =
      context.Setup.ServerDir + (call.Kind == DirectoryReplyKind::List ? kListTrailer : kOtherTrailer);
  CopyTrailerLines(writer, trailer);
  EndReply(writer);
  return {call.Result};
}

}  // namespace orvatrix
