// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/ListingRows.h"

#include "reply/ReplyWriter.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr size_t kCellWidth = 20;
constexpr size_t kCellsPerRow = 4;
constexpr size_t kFullRowWidth = 79;
constexpr float kRowsStartSize = 120;

}  // namespace

void WriteListingRows(const Request& request, ReplyWriter& writer, DirectoryCall& call,
                      const std::vector<std::string>& entries, std::string_view subjectTail) {
  call.RunningSize = kRowsStartSize;
  std::string row;
  size_t cells = 0;
  for (const std::string& entry : entries) {
    row += PadOrCut(entry, kCellWidth);
    ++cells;
    CountTowardsCut(request, writer, call, static_cast<float>(kCellWidth), subjectTail);
    if (cells == kCellsPerRow) {
      WriteReplyLine(writer, std::string_view(row).substr(0, kFullRowWidth));
      row.clear();
      cells = 0;
    }
  }
  if (cells > 0) WriteReplyLine(writer, row);
}

}  // namespace orvatrix
