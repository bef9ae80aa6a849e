// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the directory service tests: a request ready for the
// service, its answer, and the reply text it is compared with.
#pragma once

#include <string>
#include <vector>

#include "run/RunState.h"
#include "services/directory/DirectoryService.h"
#include "support/Scratch.h"

namespace orvatrix::testing {

inline const std::string kHeader = "SP N0CALL@HOMEBBS.#REGION.ST.USA.NA < REQFIL";
// The fixed clock of the scratch, as the service stamps it.
inline const std::string kStamp = " on 12-31-1994 at 23:59:59";

// The request as the reader and the size-limit lookup leave it.
inline void PrepareRequest(RunState& state, const std::string& subject, float sizeLimit = 20000,
                           float partSize = 5000, const std::string& senderName = "") {
  Request& request = state.Current;
  request.Subject = subject;
  request.ReturnAddress = "N0CALL@HOMEBBS.#REGION.ST.USA.NA";
  request.ReplyHeader = kHeader;
  request.SizeLimit = sizeLimit;
  request.PartSize = partSize;
  request.SenderName = senderName;
}

// A whole reply: the header line, the given lines (subject line first), then
// the empty line, the plain Banner signature, an empty line and "/EX".
inline std::vector<std::string> Reply(std::vector<std::string> lines) {
  lines.insert(lines.begin(), kHeader);
  for (const char* end : {"", kBanner, "", "/EX"}) lines.push_back(end);
  return lines;
}

// The seven lines that start part `n` of a directory reply.
inline std::vector<std::string> Cut(int n, const std::string& tail) {
  return {"", "Continued in Orvapart # " + std::to_string(n), "/EX", kHeader,
          "Orvapart # " + std::to_string(n) + " > " + tail, "Continued from Orvapart # " + std::to_string(n - 1), ""};
}

// Joins groups of lines.
inline std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> groups) {
  std::vector<std::string> all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}

}  // namespace orvatrix::testing
