// SPDX-License-Identifier: GPL-3.0-or-later
// The INDEX search on a fuzzed INDEX file. The input's first byte picks the
// limits and whether the sender is greeted, its first line is the search (what
// follows FIND in the subject), the rest is the INDEX file of the first
// database. The block scanner must find exactly the lines that reading line by
// line finds; the reply must be well formed at any limits and, where no limit
// applies, must hold exactly those lines, database by database.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "intake/Dispatch.h"
#include "intake/RequestReader.h"
#include "reply/ReplyWriter.h"
#include "text/CaseBlindFinder.h"
#include "services/directory/DirectoryService.h"
#include "services/directory/MatchingLines.h"
#include "text/AsciiText.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

namespace {

// The first has room for any input: the reply then shows every matching line.
constexpr Limits kLimits[] = {{1e6f, 1e6f}, {1000, 100}, {500, 1}, {20000, 300}};

const std::string kWhatTrailer = "what trailer";
const std::string kSecondIndex = "DIPOLE.A    Dipole antenna\r\nYAGI.TXT    Yagi antenna plans\r\n\r\n"
                                 "/ab.TXT     a guarded line\r\nlf only\nno line end";

std::vector<std::string> LinesContaining(const std::vector<std::string>& lines, const std::string& needle) {
  std::vector<std::string> found;
  const std::string folded = ToLowerAscii(needle);
  for (const std::string& line : lines) {
    if (needle.empty() ? !line.empty() : ToLowerAscii(line).find(folded) != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) AppendBodyLine(text, line);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Limits limits = kLimits[data[0] & 3];
  const bool greeted = (data[0] & 4) != 0;
  const auto parts = SplitFirstLine(AsText(data + 1, size - 1));
  const std::string& search = parts.first;
  const std::string& index = parts.second;

  ResetBox({{"ORVACONF.CFG", SetupText("20000", "5000", "",
                                       {{"D1", "D1\\", "Fuzzed index"},
                                        {"Antennas", "D2\\", "Fixed index"},
                                        {"D3", "D3\\", "No index"}})},
            {"D1/INDEX", index},
            {"D2/INDEX", kSecondIndex},
            {"WHAT.TRL", kWhatTrailer + "\r\n"}});
  RunState& state = FreshState();
  Request& request = state.Current;
  request.Subject = ToUpperAscii("FIND " + search);
  SplitSubjectWords(request.Subject, request.Words, request.Number);
  request.ReturnAddress = "N0CALL@HOMEBBS.#REGION.ST.USA.NA";
  request.ReplyHeader = "SP " + request.ReturnAddress + " < REQFIL";
  request.SenderName = greeted ? "BOB" : "";
  request.SizeLimit = limits.SizeLimit;
  request.PartSize = limits.PartSize;
  const std::string searchText = SearchText(request);

  const std::vector<std::string> expected = LinesContaining(FileLines("D1\\INDEX"), searchText);
  std::vector<std::string> scanned;
  ForEachMatchingLine(FuzzDoor(), "D1\\INDEX", MakeCaseBlindFinder(searchText), [&](std::string_view line) {
    scanned.emplace_back(line);
    return AfterMatch::GoOn;
  });
  Check(scanned == expected, "the block scan finds other lines than reading line by line",
        [&] {
          return "search " + Shown(searchText) + "\nscanned:\n" + Shown(Joined(scanned)) + "\nline by line:\n" +
                 Shown(Joined(expected)) + "\nINDEX:\n" + Shown(index);
        });

  const std::string result =
      AnswerDirectoryRequest(state.Context, state.Current, state.Writer, {request.Words[1], searchText, true}).Result;
  Check(result == "OK", "a search ended with a result other than OK", [&] { return result; });
  const std::string reply = ReadBoxFile("REQFIL.OUT");
  CheckMessageFile(reply, "REQFIL.OUT");

  if (limits.SizeLimit < 1e6f || size > 100000) return 0;
  std::string body;
  const std::vector<std::string> second = LinesContaining(FileLines("D2\\INDEX"), searchText);
  for (const auto& [name, lines] : {std::pair{"D1", expected}, std::pair{"Antennas", second}}) {
    if (lines.empty()) continue;
    body += "\r\nIn the database  " + std::string(name) + "             Description \r\n" + Joined(lines);
  }
  std::string wanted;
  if (body.empty()) {
    AppendBodyLine(wanted, "found nothing matching your search criteria of " + searchText);
  } else {
    AppendBodyLine(wanted, "for { " + searchText + " } found the following ");
    wanted += body;
  }
  Check(reply.find(wanted + kWhatTrailer + "\r\n") != std::string::npos,
        "the reply does not show the matching lines database by database",
        [&] { return "search " + Shown(searchText) + "\nwanted:\n" + Shown(wanted) + "\nreply:\n" + Shown(reply); });
  return 0;
}
