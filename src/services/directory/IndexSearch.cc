#include "services/directory/IndexSearch.h"

#include "platform/FileSystem.h"
#include "reply/ReplyWriter.h"
#include "text/CaseBlindFinder.h"
#include "services/directory/MatchingLines.h"
#include "text/BbsLineGuard.h"

namespace orvatrix {

namespace {

// The room kept below the size limit for what follows the last line.
constexpr float kSizeLimitReserve = 100;

void WriteSearchStamp(RunState& state) {
  WriteReplyLine(state, "A search of the database indexes at " + state.Setup.BbsCall + OnDateAtTime(state));
}

// The state of one search across the databases.
struct SearchProgress {
  bool AnyMatch = false;
  bool LimitReached = false;
  // The sum of the lengths, as written, of the matching lines met so far.
  float TotalSize = 0;
};

// Takes one matching line of `database`: the headings at the first match of the
// search and of the database, the size limit, the cut, and the line itself.
AfterMatch TakeMatchingLine(RunState& state, DirectoryCall& call, SearchProgress& progress, bool& databaseShown,
                            const DatabaseEntry& database, const std::string& searchText,
                            const std::string& subjectTail, std::string_view line) {
  if (!progress.AnyMatch) {
    progress.AnyMatch = true;
    WriteReplyLine(state, "Accepted >" + state.Request.Subject);
    WriteHelloWhenGreeted(state);
    WriteSearchStamp(state);
    WriteReplyLine(state, "for { " + searchText + " } found the following ");
  }
  if (!databaseShown) {
    databaseShown = true;
    WriteReplyLine(state, "");
    WriteReplyLine(state, "In the database  " + database.Name + "             Description ");
  }
  const float length = static_cast<float>(WrittenBodyLength(line));
  progress.TotalSize += length;
  if (progress.TotalSize + kSizeLimitReserve > state.Request.SizeLimit) {
    WriteReplyLine(state, "");
    WriteReplyLine(state, "The maximum filesize set by the sysop  has been reached,  more files are");
    WriteReplyLine(state, "probably available if you narrow the search criteria in the next request");
    WriteReplyLine(state, "");
    progress.LimitReached = true;
    return AfterMatch::Stop;
  }
  CountTowardsCut(state, call, length, subjectTail);
  WriteBodyLine(state, line);
  return AfterMatch::GoOn;
}

}  // namespace

void WriteIndexSearch(RunState& state, DirectoryCall& call, const std::string& directoryName,
                      const std::string& searchText) {
  call.RunningSize = GreetingAllowance(state.Request);
  const CaseBlindFinder finder = MakeCaseBlindFinder(searchText);
  const std::string subjectTail = directoryName + " " + searchText;
  SearchProgress progress;
  // Only the INDEX files of the configured databases are read.
  for (int k = 1; k < state.DatabaseEnd && !progress.LimitReached; ++k) {
    const DatabaseEntry& database = state.Databases[k];
    const std::string indexFile = database.Path + kIndexFile;
    if (!IsOrdinaryFile(indexFile)) continue;
    bool databaseShown = false;
    ForEachMatchingLine(indexFile, finder, [&](std::string_view line) {
      return TakeMatchingLine(state, call, progress, databaseShown, database, searchText, subjectTail, line);
    });
  }
  if (progress.AnyMatch) return;
  WriteReplyLine(state, "Accepted > " + state.Request.Subject);
  WriteHelloWhenGreeted(state);
  WriteSearchStamp(state);
  WriteReplyLine(state, "found nothing matching your search criteria of " + searchText);
}

}  // namespace orvatrix
