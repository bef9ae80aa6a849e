// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/BatchRequest.h"

#include <optional>

#include <string_view>
#include <vector>

#include "services/files/FileRequest.h"
#include "state/Limits.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr size_t kBatchListLimit = 25;
constexpr size_t kLongestFileName = 12;
constexpr const char* kDefaultDatabase = "MODS";

// A line that may name a file: it holds no ":" and something besides blanks.
bool IsRequestLine(std::string_view line) {
  return line.find(':') == std::string_view::npos && !TrimBlanks(line).empty();
}

struct BatchItem {
  std::string DatabaseName;
  std::string FileName;
};

// Without a blank the whole entry is the file name, from the default database;
// otherwise the database name ends at the first blank and the file name is all
// that follows it, further blanks included.
BatchItem SplitRequestLine(std::string_view entry) {
  const size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return {kDefaultDatabase, std::string(entry)};
  return {std::string(entry.substr(0, blank)), std::string(entry.substr(blank + 1))};
}

// An entry of the BatchList as it will be answered: nothing for a line whose file
// name is too long to be requested, so that such a line, of whatever length,
// costs no memory while the list is collected.
std::optional<BatchItem> ListEntry(std::string_view line) {
  BatchItem item = SplitRequestLine(TrimBlanks(line));
  if (item.FileName.size() > kLongestFileName) return std::nullopt;
  return item;
}

// The BatchList: the first body line when it is not empty, then the request lines
// of the body, at most 25 in all.
std::vector<std::optional<BatchItem>> CollectBatchList(const Request& request) {
  std::vector<std::optional<BatchItem>> list;
  if (!request.FirstBodyLine.empty()) list.push_back(ListEntry(request.FirstBodyLine));
  for (const std::string& line : request.BodyLines) {
    if (list.size() == kBatchListLimit) break;
    if (IsRequestLine(line)) list.push_back(ListEntry(line));
  }
  return list;
}

}  // namespace

Outcome AnswerBatchRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                           const BatchRequestArguments&) {
  const std::vector<std::optional<BatchItem>> list = CollectBatchList(request);
  if (list.empty()) return {"No requests found >"};
  // A line whose file name is too long is passed over without a reply; a list
  // of only such lines is answered by nothing, and the outcome stays "OK".
  Outcome outcome{kResultOk};
  for (const std::optional<BatchItem>& item : list) {
    if (!item) continue;
    AnswerFileRequest(context, request, writer, {item->DatabaseName, item->FileName, kBatchItemKind});
    outcome.Result = "Batch request ";
  }
  return outcome;
}

}  // namespace orvatrix
