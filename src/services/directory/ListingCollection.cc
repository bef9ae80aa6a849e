#include "services/directory/ListingCollection.h"

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr size_t kEntryNameWidth = 13;
// Names read from the directory at a time: the 200 entries and some files left
// out for their size, mostly in one page.
constexpr size_t kNamesPerPage = 256;

}  // namespace

std::string ListingEntry(const std::string& name, uint64_t size) {
  return PadOrCut(name, kEntryNameWidth) + std::to_string(size);
}

ListingCollection CollectListing(RunState& state, const ListingTarget& target) {
  ListingCollection collection;
  if (target.Refused) return collection;
  const std::string fileSpec = target.Directory + target.Pattern;
  // The names are exact host names of the directory that the file name leads
  // to; sizing them through that directory, resolved once, spares a search
  // without regard to case for every file.
  std::string_view directory, pattern;
  SplitDosPath(fileSpec, directory, pattern);
  const std::string hostDirectory = directory.empty() ? std::string() : HostPath(directory);
  const float sizeLimit = state.Request.SizeLimit;
  bool first = true;
  std::vector<std::string> page = ListMatchingFiles(fileSpec, kNamesPerPage, nullptr);
  for (;;) {
    for (const std::string& name : page) {
      if (collection.Entries.size() >= kMaxListingEntries) return collection;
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
    if (page.size() < kNamesPerPage) return collection;
    const std::string last = page.back();
    page = ListMatchingFiles(fileSpec, kNamesPerPage, &last);
  }
}

}  // namespace orvatrix
