// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/ListingCollection.h"

#include "platform/DirectoryPass.h"
#include "platform/DosPath.h"
#include "services/directory/DirectoryReply.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr size_t kEntryNameWidth = 13;

}  // namespace

std::string ListingEntry(const std::string& name, uint64_t size) {
  return PadOrCut(name, kEntryNameWidth) + std::to_string(size);
}

ListingCollection CollectListing(const RunContext& context, const Request& request, const ListingTarget& target) {
  ListingCollection collection;
  if (target.Refused) return collection;
  std::string_view directory, pattern;
  const std::string fileSpec = target.Directory + target.Pattern;
  SplitDosPath(fileSpec, directory, pattern);
  DirectoryPass pass(context.TheDoor, fileSpec, kIndexFile);
  collection.IndexIsOrdinaryFile = pass.FoundIsOrdinaryFile();
  if (collection.IndexIsOrdinaryFile) collection.IndexFile = std::string(directory) + pass.FoundName();
  const float sizeLimit = request.SizeLimit;
  bool first = true;
  std::string_view name;
  while (collection.Entries.size() < kMaxListingEntries && pass.Next(name)) {
    const uint64_t size = pass.LengthOf(name);
    const bool overLimit = ToSingle(static_cast<double>(size)) > sizeLimit;
    if (first) {
      first = false;
      if (overLimit) {
        if (target.Pattern != kEveryFile) return collection;
        collection.Entries.emplace_back(name);
        continue;
      }
    } else if (overLimit) {
      collection.OverLimitCount += 1;
      continue;
    }
    collection.Entries.push_back(ListingEntry(std::string(name), size));
  }
  return collection;
}

}  // namespace orvatrix
