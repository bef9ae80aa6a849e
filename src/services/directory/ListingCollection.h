// SPDX-License-Identifier: GPL-3.0-or-later
// The collection of a directory listing: the files that match, with their sizes,
// in the order found, up to 200 entries.
#pragma once

#include <string>
#include <vector>

#include "reply/ReplyWriter.h"
#include "services/directory/ListingTarget.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

inline constexpr size_t kMaxListingEntries = 200;

struct ListingCollection {
  // ListingEntry texts: the name padded or cut to 13 characters and the size as
  // bare digits; a first file over the limit under "*.*" is its bare name.
  std::vector<std::string> Entries;
  // Later files left out for being larger than the size limit.
  float OverLimitCount = 0;
  // Whether the listed directory holds an INDEX file, found in the same read,
  // and its DOS name with the case the directory has.
  bool IndexIsOrdinaryFile = false;
  std::string IndexFile;
};

// The ListingEntry of a file.
std::string ListingEntry(const std::string& name, uint64_t size);

// Collects the files of the target that match its pattern, in byte order of
// their names, reading the directory once; only the files the collection
// reaches are sized. A refused target collects nothing (and has no INDEX file
// to offer).
ListingCollection CollectListing(const RunContext& context, const Request& request, const ListingTarget& target);

}  // namespace orvatrix
