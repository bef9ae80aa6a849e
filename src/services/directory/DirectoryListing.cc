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
void SendIndexInstead(RunState& state, DirectoryCall& call, const std::string& indexFile,
                      const std::string& exactName, const std::string& subjectTail) {
  WriteReplyLine(state, "This directory listing was too long, we have sent an INDEX if available");
  call.RunningSize = GreetingAllowance(state.Request) + kSubstitutionNoticeSize;
  LineReader index(state.TheDoor, exactName);
  index.ShowAs(indexFile);
  std::string line;
  while (!index.AtEnd()) {
    index.ReadLine(line);
    CountTowardsCut(state, call, static_cast<float>(WrittenBodyLength(line)), subjectTail);
    WriteBodyLine(state, line);
  }
  call.Result = kResultSubstituted;
}

void WriteNothingFound(RunState& state, DirectoryCall& call, const DatabaseEntry& database) {
  call.Result = kResultNoneFound;
  WriteReplyLine(state, "No files were found that matched your search criteria of " + state.Request.Subject);
  WriteReplyLine(state, "in the " + database.Name + " Directory at " + state.Setup.BbsCall + OnDateAtTime(state));
}

}  // namespace

void WriteDirectoryListing(RunState& state, DirectoryCall& call, const DatabaseEntry& database,
                           const std::string& directoryName, const std::string& criteria) {
  WriteReplyLine(state, "Accepted > " + state.Request.Subject);
  WriteHelloWhenGreeted(state);

  const ListingTarget target = ChooseListingTarget(database.Path, criteria);
  ListingCollection collection = CollectListing(state, target);
  call.OverLimitCount = collection.OverLimitCount;
  const std::string subjectTail = directoryName + " " + target.Pattern;
  const std::string indexFile = target.Directory + kIndexFile;

  if (collection.Entries.size() >= kTooManyEntries) {
    if (collection.IndexIsOrdinaryFile) {
      SendIndexInstead(state, call, indexFile, collection.IndexFile, subjectTail);
      return;
    }
    WriteReplyLine(state, "");
    WriteReplyLine(state, "This directory was too big to transmit so we looked for an index & couldn't");
    WriteReplyLine(state, "find one so we are sending what we can, narrow your search and request again");
    WriteReplyLine(state, "");
  }
  if (collection.Entries.empty()) {
    WriteNothingFound(state, call, database);
    return;
  }

  std::vector<std::string>& entries = collection.Entries;
  // Byte order; a text that is the start of a longer one sorts first.
  std::sort(entries.begin(), entries.end());
  const std::string& bbsCall = state.Setup.BbsCall;
  WriteReplyLine(state, "Files available in the " + database.Name + target.UploadMarker + " Directory at " + bbsCall +
                            OnDateAtTime(state));
  if (call.OverLimitCount > 0) {
    WriteReplyLine(state, BareNumberText(call.OverLimitCount) + " files over the " + bbsCall + " filesize limit of " +
                              NumberText(state.Request.SizeLimit) + " were not included");
    if (collection.IndexIsOrdinaryFile) {
      WriteReplyLine(state, "Request an index from REQFIL@" + bbsCall + " Subject D " + directoryName + " INDEX");
    }
  }
  WriteReplyLine(state, "");
  WriteListingRows(state, call, entries, subjectTail);
}

}  // namespace orvatrix
