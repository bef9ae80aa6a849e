#include "services/directory/ListingCollection.h"

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr size_t kEntryNameWidth = 13;

}  // namespace

std::string ListingEntry(const std::string& name, uint64_t size) {
  return PadOrCut(name, kEntryNameWidth) + std::to_string(size);
}

ListingCollection CollectListing(RunState& state, const ListingTarget& target) {
  ListingCollection collection;
  if (target.Refused) return collection;
  const std::string fileSpec = target.Directory + target.Pattern;
  const std::vector<std::string> names = ListMatchingFiles(fileSpec);
  if (names.empty()) return collection;
  // The names are exact host names of the directory that the file name leads
  // to; sizing them through that directory, resolved once, spares a search
  // without regard to case for every file.
  std::string_view directory, pattern;
  SplitDosPath(fileSpec, directory, pattern);
  const std::string hostDirectory = directory.empty() ? std::string() : HostPath(directory);
  const float sizeLimit = state.Request.SizeLimit;
  bool first = true;
  for (const std::string& name : names) {
    if (collection.Entries.size() >= kMaxListingEntries) break;
    state.LastFileOpened = std::string(directory) + name;
    const uint64_t size = FileLength(hostDirectory + name);
    const bool overLimit = ToSingle(static_cast<double>(size)) > sizeLimit;
    if (first) {
      first = false;
      if (overLimit) {
        if (target.Pattern != kEveryFile) return collection;
        collection.Entries.push_back(name);
        continue;
      }
    } else if (overLimit) {
      collection.OverLimitCount += 1;
      continue;
    }
    collection.Entries.push_back(ListingEntry(name, size));
  }
  return collection;
}

}  // namespace orvatrix
