// SPDX-License-Identifier: GPL-3.0-or-later
// Which directory a listing enumerates and with which pattern, from the
// requester's criteria.
#pragma once

#include <string>

namespace orvatrix {

inline constexpr const char* kUploadDirectory = "UPL\\";
inline constexpr const char* kUploadMarker = "\\UPL\\";
inline constexpr const char* kEveryFile = "*.*";

struct ListingTarget {
  // The database path, followed by "UPL\" when the upload subdirectory is listed.
  std::string Directory;
  // The pattern as it is shown in continuation subjects.
  std::string Pattern;
  // "\UPL\" when the upload subdirectory is listed, else empty; shown in the heading.
  std::string UploadMarker;
  // Set when the pattern could reach outside the database directory and its
  // upload subdirectory; such a pattern matches nothing.
  bool Refused = false;
};

// The criteria come from strangers. A backslash from the second character on
// selects the upload subdirectory, the pattern being the (at most 20) characters
// after it; the pattern UPL lists the whole upload subdirectory; an empty pattern
// means "*.*". What remains must name files of one directory: a pattern that
// holds a separator ("\" or "/", hence also any ".." or absolute form) or that
// is "..", and the upload subdirectory of the upload subdirectory, are refused.
ListingTarget ChooseListingTarget(const std::string& databasePath, const std::string& criteria);

}  // namespace orvatrix
