// SPDX-License-Identifier: GPL-3.0-or-later
// The subject search on a fuzzed subject database REQFIL.DAT. The input's first
// byte picks the limits and whether the sender is greeted, its first line is one
// more subject to search for, the rest is the database. Every reply must be well
// formed at any limits; where no limit applies, subject lists must show every
// marker line and an entry search the first matching entry whole, as reading
// the database line by line finds them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "intake/RequestReader.h"
#include "reply/ReplyWriter.h"
#include "services/database/DatabaseSearch.h"
#include "text/AsciiText.h"

using namespace orvatrix;
using namespace orvatrix::fuzz;

namespace {

// The first has room for any input: no cut and no notice.
constexpr Limits kLimits[] = {{1e6f, 1e6f}, {500, 100}, {2000, 1}, {20000, 300}};

const std::string kStamp = " on 12-31-1994 at 23:59:59\r\n\r\n";
const std::string kListTrailer = "/ab subject list trailer";
const std::string kServerTrailer = "orvatrix trailer";

bool IsMarkerLine(const std::string& line) { return line.compare(0, 8, "Subject:") == 0; }

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) AppendBodyLine(text, lines[i]);
  return text;
}

// What a reply without limits must hold, reading the database line by line; ""
// when the not-found notice is due.
std::string WantedPiece(const std::vector<std::string>& lines, const std::string& kind, const std::string& number) {
  if (kind == "W" || kind == "WHAT") {
    std::string list;
    for (const std::string& line : lines) {
      if (IsMarkerLine(line)) AppendBodyLine(list, std::string_view(line).substr(7));
    }
    if (list.empty()) return "";
    AppendBodyLine(list, "");
    AppendBodyLine(list, kind == "W" ? kListTrailer : kServerTrailer);
    return kStamp + list;
  }
  if (number.empty()) return "";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsMarkerLine(lines[i]) || (lines[i] + " ").find(number + " ") == std::string::npos) continue;
    size_t end = i + 1;
    while (end < lines.size() && !IsMarkerLine(lines[end])) ++end;
    std::string entry = Joined(lines, i, end);
    AppendBodyLine(entry, kServerTrailer);
    return kStamp + entry;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Limits limits = kLimits[data[0] & 3];
  const bool greeted = (data[0] & 4) != 0;
  const auto parts = SplitFirstLine(AsText(data + 1, size - 1));
  const std::string& extraSubject = parts.first;
  const std::string& database = parts.second;

  ResetBox({{"ORVACONF.CFG", SetupText("20000", "5000", "SRV\\", {})},
            {"SRV/REQFIL.DAT", database},
            {"SRV/OTHER.DAT", "Subject: 1 Other\r\n"},
            {"SRV/REQWHAT.TRL", kListTrailer + "\r\n"},
            {"SRV/ORVATRIX.TRL", kServerTrailer + "\r\n"}});
  RunState& state = FreshState();
  const std::vector<std::string> lines = FileLines("SRV\\REQFIL.DAT");

  for (const std::string& subject : {std::string("W"), std::string("WHAT"), std::string("WD"),
                                     std::string("ITEM 14"), std::string("LIST"), ToUpperAscii(extraSubject)}) {
    Request& request = state.Current;
    request = Request();
    request.Subject = subject;
    SplitSubjectWords(subject, request.Words, request.Number);
    request.ReturnAddress = "N0CALL";
    request.ReplyHeader = "SP N0CALL < REQFIL";
    request.SenderName = greeted ? "BOB" : "";
    request.SizeLimit = limits.SizeLimit;
    request.PartSize = limits.PartSize;
    state.Writer.Signature = state.Context.Banner;

    const std::string before = ReadBoxFile("REQFIL.OUT");
    const std::string result =
        AnswerSubjectSearch(state.Context, state.Current, state.Writer, {request.Words[0], request.Number}).Result;
    Check(result == "OK", "a database search ended with a result other than OK", [&] { return result; });
    const std::string reply = ReadBoxFile("REQFIL.OUT");
    Check(reply.compare(0, before.size(), before) == 0, "a database search changed an earlier reply");
    const std::string piece = reply.substr(before.size());
    CheckMessageFile(piece, "the reply to " + Shown(subject));

    if (limits.SizeLimit < 1e6f || size > 100000 || request.Words[0] == "WD") continue;
    const std::string wanted = WantedPiece(lines, request.Words[0], request.Number);
    auto shown = [&] { return "subject " + Shown(subject) + "\nwanted:\n" + Shown(wanted) + "\nreply:\n" + Shown(piece); };
    if (wanted.empty()) {
      Check(piece.find("\r\nNone found > REQFIL ") != std::string::npos, "the not-found notice is missing", shown);
    } else {
      Check(piece.find(wanted) != std::string::npos, "the reply does not hold what the database holds", shown);
    }
  }
  return 0;
}
