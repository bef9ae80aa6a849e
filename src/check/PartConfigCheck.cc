// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/PartConfigCheck.h"

#include <vector>

#include "check/SetupFileCheck.h"
#include "intake/SizeLimits.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "run/ErrorHandling.h"
#include "run/ErrorTable.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// Two return addresses that only a line without a key matches both of: the
// first has no ".", the second has one and shares no last character with the
// first, and neither ends with LOCAL.
constexpr const char* kLocalProbe = "N0CALL";
constexpr const char* kDistantProbe = "N0CALL@HOMEBBS.#REGION.ST.USA.NA";

// One line that is no comment, kept so that later lines can be tested against it. Line counts from
// 1.
struct Entry {
  size_t Line = 0;
  std::string Key;
  bool MatchesEveryone = false;
};

// An address that the key matches: the look-up then takes the line's values.
std::string AddressMatching(const std::string& key) {
  return key.empty() || key == "LOCAL" ? kLocalProbe : std::string(kLocalProbe) + "@" + key;
}

std::string KeyText(const Entry& entry) { return entry.Key.empty() ? "no key" : "key " + entry.Key; }

// The limits a run gives a requester at `address` by this line.
SizeLimits LimitsOfLine(const RunState& state, const std::string& line, const std::string& address) {
  SizeLimits limits;
  limits.SizeLimit = state.Context.Setup.SizeLimit;
  MatchSizeLimitLine(line, address, state.Context.Setup.SizeLimit, limits);
  ApplySizeLimitFloors(limits, state.Context.Setup);
  return limits;
}

// The part size and the size-limit factor of a line, as a person reads them
// against what a run reads, with the values a run then uses.
void CheckPartConfigNumbers(const RunState& state, const std::string& line, const PartConfigLine& entry,
                            const std::string& address, const std::string& where, CheckReport& report) {
  const std::string partSize = NumberMisreading(entry.PartSizeText, NumberKind::Bytes);
  const std::string factor = entry.FactorText ? NumberMisreading(*entry.FactorText, NumberKind::Plain) : "";
  if (partSize.empty() && factor.empty()) return;
  const SizeLimits limits = LimitsOfLine(state, line, address);
  if (!partSize.empty()) {
    AddFinding(report, FindingKind::Misreading, where,
               "the part size \"" + std::string(TrimBlanks(entry.PartSizeText)) + "\" " + partSize +
                   "; a run uses part size " + BareNumberText(limits.PartSize));
  }
  if (!factor.empty()) {
    AddFinding(report, FindingKind::Misreading, where,
               "the size-limit factor \"" + std::string(TrimBlanks(*entry.FactorText)) + "\" " + factor +
                   "; a run uses size limit " + BareNumberText(limits.SizeLimit));
  }
}

}  // namespace

bool KeyCovers(const std::string& earlierKey, const std::string& laterKey) {
  if (earlierKey.empty() || earlierKey == laterKey) return true;
  // A key ending with "." matches wherever it stands in an address.
  if (earlierKey.back() == '.') return laterKey.find(earlierKey) != std::string::npos;
  // Any other key matches at the end; LOCAL matches addresses without "." too.
  return !laterKey.empty() && laterKey.back() != '.' && laterKey != "LOCAL" && laterKey.ends_with(earlierKey);
}

void CheckPartConfig(const RunState& state, bool setupLoaded, CheckReport& report) {
  const std::string defaults = setupLoaded ? "size limit " + BareNumberText(state.Context.Setup.SizeLimit) +
                                                 " and part size " + BareNumberText(state.Context.Setup.PartSize)
                                           : "the setup's size limit and part size";
  if (!IsOrdinaryFile(state.Context.TheDoor, kPartConfigFile)) {
    AddFinding(report, FindingKind::Note, kPartConfigFile, "absent; every requester gets " + defaults);
    return;
  }
  std::vector<Entry> entries;
  const size_t findingsBefore = report.Findings.size();
  try {
    LineReader file(state.Context.TheDoor, kPartConfigFile);
    std::string line;
    size_t number = 0;
    while (!file.AtEnd()) {
      file.ReadLine(line);
      ++number;
      const PartConfigLine read = ReadPartConfigLine(line);
      if (read.Comment) continue;
      Entry entry{number, read.Key, false};
      entry.MatchesEveryone = KeyMatchesAddress(read.Key, kLocalProbe) && KeyMatchesAddress(read.Key, kDistantProbe);
      const std::string where = FindingPlace(kPartConfigFile, number);
      const Entry* cover = nullptr;
      for (const Entry& earlier : entries) {
        if (earlier.MatchesEveryone || (!entry.MatchesEveryone && KeyCovers(earlier.Key, entry.Key))) {
          cover = &earlier;
          break;
        }
      }
      if (cover != nullptr) {
        AddFinding(report, FindingKind::Warning, where,
                   "never used: line " + std::to_string(cover->Line) + " (" + KeyText(*cover) +
                       ") comes first and matches " +
                       (cover->MatchesEveryone ? std::string("every requester")
                                               : "every address that " + KeyText(entry) + " matches"));
      } else if (setupLoaded) {
        const SizeLimits limits = LimitsOfLine(state, line, AddressMatching(entry.Key));
        if (limits.Hold == 1) {
          AddFinding(report, FindingKind::Note, where,
                     "replies to requesters that " +
                         (entry.MatchesEveryone ? std::string("reach this line") : KeyText(entry) + " matches") +
                         " are held in " + HoldFileName(limits.PartSize));
        }
      }
      CheckPartConfigNumbers(state, line, read, AddressMatching(entry.Key), where, report);
      entries.push_back(entry);
    }
  } catch (const RunError& failure) {
    AddFinding(report, FindingKind::Problem, kPartConfigFile,
               CannotBeReadText(failure.Number()) + "; a run fails at its first request" +
                   (IsHostFailure(failure.Number()) ? " and keeps the requests for a later run (exit status 3)"
                                                    : " (exit status 1)"));
    return;
  }
  // The summary leads the file's findings.
  const std::string summary = CountText(entries.size(), "entry", "entries") +
                              "; the first that matches a requester wins, and one that matches none gets " + defaults;
  report.Findings.insert(report.Findings.begin() + static_cast<std::ptrdiff_t>(findingsBefore),
                         Finding{FindingKind::Note, kPartConfigFile, summary});
}

}  // namespace orvatrix
