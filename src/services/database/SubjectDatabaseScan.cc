// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/database/SubjectDatabaseScan.h"

#include <algorithm>

#include "platform/RunError.h"
#include "services/database/DatFileReader.h"
#include "services/database/NumberMatch.h"
#include "services/database/SubjectNotices.h"

namespace orvatrix {

namespace {

// A subject list shows a marker line from its colon on.
constexpr size_t kSubjectTextStart = 7;

// Reads the next line into `held`, leaving out its first `skip` bytes and
// holding at most `keep` of the rest. Returns whether the rest of the line is
// held whole.
bool ReadHeldLine(DatFileReader& file, size_t skip, size_t keep, std::string& held) {
  held.clear();
  bool whole = true;
  file.ReadLine([&](std::string_view piece) {
    const size_t dropped = std::min(skip, piece.size());
    piece.remove_prefix(dropped);
    skip -= dropped;
    if (!whole) return;
    if (piece.size() > keep - held.size()) {
      whole = false;
      return;
    }
    held.append(piece);
  });
  return whole;
}

// Reads the next line, a marker line, into `held` as ReadHeldLine does, and
// tells whether it matches. A line held whole is matched where it is held; a
// longer one is fed to the match as it passes.
bool ReadMarkerLine(DatFileReader& file, size_t keep, NumberMatch& match, std::string& held, bool& whole) {
  held.clear();
  whole = true;
  file.ReadLine([&](std::string_view piece) {
    if (whole && piece.size() <= keep - held.size()) {
      held.append(piece);
      return;
    }
    if (whole) {
      whole = false;
      RestartNumberMatch(match);
      FeedNumberMatch(match, held);
    }
    FeedNumberMatch(match, piece);
  });
  if (whole) return MatchesWholeLine(match, held);
  EndNumberMatch(match);
  return match.Found;
}

// The found count is kept in `found` as it grows, so that it survives a read
// failure.
void ListSubjects(const RunContext& context, const Request& request, DatFileReader& file, SubjectReply& reply,
                  float& found) {
  const size_t keep = HeldLineLimit(request);
  std::string subject;
  while (file.SkipToMarkerLine()) {
    const bool whole = ReadHeldLine(file, kSubjectTextStart, keep, subject);
    found += 1;
    if (!whole) {
      ReplaceWithNotice(reply, TooLargeNotice(context, request));
      return;
    }
    AddFileLine(reply, subject);
    if (ApplySizeRule(reply, context, request)) return;
  }
  AddReplyLine(reply, "");
}

// Sends the first entry whose marker line matches the number, from its marker
// line down to the line before the next marker line or the end of the file.
void SendMatchingEntry(const RunContext& context, const Request& request, DatFileReader& file,
                       const std::string& number, SubjectReply& reply, float& found) {
  const size_t keep = HeldLineLimit(request);
  std::string line;
  NumberMatch match = StartNumberMatch(number);
  bool whole = true;
  while (file.SkipToMarkerLine()) {
    if (!ReadMarkerLine(file, keep, match, line, whole)) continue;
    found += 1;
    if (!whole) {
      ReplaceWithNotice(reply, TooLargeNotice(context, request));
      return;
    }
    AddFileLine(reply, line);
    while (!file.AtEnd() && !file.AtMarkerLine()) {
      if (ApplySizeRule(reply, context, request)) return;
      if (!ReadHeldLine(file, 0, keep, line)) {
        ReplaceWithNotice(reply, TooLargeNotice(context, request));
        return;
      }
      AddFileLine(reply, line);
    }
    return;
  }
}

}  // namespace

float ScanSubjectDatabase(const RunContext& context, const Request& request, const std::string& fileName, ScanKind kind,
                          const std::string& number, SubjectReply& reply) {
  // Without a number nothing can match; the not-found notice follows.
  if (kind == ScanKind::EntrySearch && number.empty()) return 0;
  float found = 0;
  try {
    DatFileReader file(context.TheDoor, fileName);
    if (kind == ScanKind::SubjectList) {
      ListSubjects(context, request, file, reply, found);
    } else {
      SendMatchingEntry(context, request, file, number, reply, found);
    }
  } catch (const RunError&) {
    // What was gathered up to the failure stands.
  }
  return found;
}

}  // namespace orvatrix
