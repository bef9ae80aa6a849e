// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/ListingTarget.h"

#include "platform/DosPath.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr size_t kPatternWidth = 20;

}  // namespace

ListingTarget ChooseListingTarget(const std::string& databasePath, const std::string& criteria) {
  ListingTarget target;
  target.Directory = databasePath;
  std::string pattern = criteria;
  int uploadSteps = 0;

  const size_t backslash = criteria.size() > 1 ? criteria.find('\\', 1) : std::string::npos;
  if (backslash != std::string::npos) {
    pattern = std::string(TrimTrailingBlanks(std::string_view(criteria).substr(backslash + 1, kPatternWidth)));
    ++uploadSteps;
  }
  if (pattern == "UPL") {
    pattern = kEveryFile;
    ++uploadSteps;
  }
  if (pattern.empty()) pattern = kEveryFile;

  if (uploadSteps > 0) {
    target.Directory += kUploadDirectory;
    target.UploadMarker = kUploadMarker;
  }
  target.Pattern = pattern;
  // Two steps would list UPL\UPL\, a directory below the upload subdirectory.
  target.Refused = uploadSteps > 1 || HasParentComponent(pattern) || pattern.find_first_of("\\/") != std::string::npos;
  return target;
}

}  // namespace orvatrix
