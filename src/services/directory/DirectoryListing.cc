// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/DirectoryListing.h"

#include <algorithm>

#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"
#include "services/directory/ListingCollection.h"
#include "services/directory/ListingRows.h"
#include "services/directory/ListingTarget.h"
#include "text/BbsLineGuard.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// A directory with this many entries counts as too long to list.
constexpr size_t kTooManyEntries = 199;
constexpr float kSubstitutionNoticeSize = 70;

// The directory's INDEX file in place of the listing, however long, cut into
// messages by the lengths of its lines as written.
// `exactName` (the same file as `indexFile`, with the case the directory has) is
// read; a failure is told of `indexFile`.
void SendIndexInstead(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                      const std::string& indexFile, const std::string& exactName, const std::string& subjectTail) {
  WriteReplyLine(writer, "This directory listing was too long, we have sent an INDEX if available");
  call.RunningSize = GreetingAllowance(request) + kSubstitutionNoticeSize;
  LineReader index(context.TheDoor, exactName);
  index.ShowAs(indexFile);
  std::string line;
  while (!index.AtEnd()) {
    index.ReadLine(line);
    CountTowardsCut(request, writer, call, static_cast<float>(WrittenBodyLength(line)), subjectTail);
    WriteBodyLine(writer, line);
  }
  call.Result = kResultSubstituted;
}

void WriteNothingFound(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                       const DatabaseEntry& database) {
  call.Result = kResultNoneFound;
  WriteReplyLine(writer, "No files were found that matched your search criteria of " + request.Subject);
  WriteReplyLine(writer, "in the " + database.Name + " Directory at " + context.Setup.BbsCall + OnDateAtTime(context));
}

}  // namespace

void WriteDirectoryListing(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                           const DatabaseEntry& database, const std::string& directoryName,
                           const std::string& criteria) {
  WriteReplyLine(writer, "Accepted > " + request.Subject);
  WriteHelloWhenGreeted(request, writer);

  const ListingTarget target = ChooseListingTarget(database.Path, criteria);
  ListingCollection collection = CollectListing(context, request, target);
  call.OverLimitCount = collection.OverLimitCount;
  const std::string subjectTail = directoryName + " " + target.Pattern;
  const std::string indexFile = target.Directory + kIndexFile;

  if (collection.Entries.size() >= kTooManyEntries) {
    if (collection.IndexIsOrdinaryFile) {
      SendIndexInstead(context, request, writer, call, indexFile, collection.IndexFile, subjectTail);
      return;
    }
    WriteReplyLine(writer, "");
    WriteReplyLine(writer, "This directory was too big to transmit so we looked for an index & couldn't");
    WriteReplyLine(writer, "find one so we are sending what we can, narrow your search and request again");
    WriteReplyLine(writer, "");
  }
  if (collection.Entries.empty()) {
    WriteNothingFound(context, request, writer, call, database);
    return;
  }

  std::vector<std::string>& entries = collection.Entries;
  // Byte order; a text that is the start of a longer one sorts first.
  std::sort(entries.begin(), entries.end());
  const std::string& bbsCall = context.Setup.BbsCall;
  WriteReplyLine(writer, "Files available in the " + database.Name + target.UploadMarker + " Directory at " + bbsCall +
                             OnDateAtTime(context));
  if (call.OverLimitCount > 0) {
    WriteReplyLine(writer, BareNumberText(call.OverLimitCount) + " files over the " + bbsCall + " filesize limit of " +
                               NumberText(request.SizeLimit) + " were not included");
    if (collection.IndexIsOrdinaryFile) {
      WriteReplyLine(writer, "Request an index from REQFIL@" + bbsCall + " Subject D " + directoryName + " INDEX");
    }
  }
  WriteReplyLine(writer, "");
  WriteListingRows(request, writer, call, entries, subjectTail);
}

}  // namespace orvatrix
