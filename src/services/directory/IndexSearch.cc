// SPDX-License-Identifier: GPL-3.0-or-later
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

void WriteSearchStamp(const RunContext& context, ReplyWriter& writer) {
  WriteReplyLine(writer, "A search of the database indexes at " + context.Setup.BbsCall + OnDateAtTime(context));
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
AfterMatch TakeMatchingLine(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                            SearchProgress& progress, bool& databaseShown, const DatabaseEntry& database,
                            const std::string& searchText, const std::string& subjectTail, std::string_view line) {
  if (!progress.AnyMatch) {
    progress.AnyMatch = true;
    WriteReplyLine(writer, "Accepted >" + request.Subject);
    WriteHelloWhenGreeted(request, writer);
    WriteSearchStamp(context, writer);
    WriteReplyLine(writer, "for { " + searchText + " } found the following ");
  }
  if (!databaseShown) {
    databaseShown = true;
    WriteReplyLine(writer, "");
    WriteReplyLine(writer, "In the database  " + database.Name + "             Description ");
  }
  const float length = static_cast<float>(WrittenBodyLength(line));
  progress.TotalSize += length;
  if (progress.TotalSize + kSizeLimitReserve > request.SizeLimit) {
    WriteReplyLine(writer, "");
    WriteReplyLine(writer, "The maximum filesize set by the sysop  has been reached,  more files are");
    WriteReplyLine(writer, "probably available if you narrow the search criteria in the next request");
    WriteReplyLine(writer, "");
    progress.LimitReached = true;
    return AfterMatch::Stop;
  }
  CountTowardsCut(request, writer, call, length, subjectTail);
  WriteBodyLine(writer, line);
  return AfterMatch::GoOn;
}

}  // namespace

void WriteIndexSearch(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call,
                      const std::string& directoryName, const std::string& searchText) {
  call.RunningSize = GreetingAllowance(request);
  const CaseBlindFinder finder = MakeCaseBlindFinder(searchText);
  const std::string subjectTail = directoryName + " " + searchText;
  SearchProgress progress;
  // Only the INDEX files of the configured databases are read.
  for (int k = 1; k < context.DatabaseEnd && !progress.LimitReached; ++k) {
    const DatabaseEntry& database = context.Databases[k];
    const std::string indexFile = database.Path + kIndexFile;
    if (!IsOrdinaryFile(context.TheDoor, indexFile)) continue;
    bool databaseShown = false;
    ForEachMatchingLine(context.TheDoor, indexFile, finder, [&](std::string_view line) {
      return TakeMatchingLine(context, request, writer, call, progress, databaseShown, database, searchText,
                              subjectTail, line);
    });
  }
  if (progress.AnyMatch) return;
  WriteReplyLine(writer, "Accepted > " + request.Subject);
  WriteHelloWhenGreeted(request, writer);
  WriteSearchStamp(context, writer);
  WriteReplyLine(writer, "found nothing matching your search criteria of " + searchText);
}

}  // namespace orvatrix
