// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the subject search tests: a request set up for one direct call,
// and the whole reply text expected in the output file.
#pragma once

#include <string>
#include <vector>

#include "intake/RequestReader.h"
#include "run/RunState.h"
#include "services/database/DatabaseSearch.h"
#include "support/Scratch.h"

namespace orvatrix::testing {

inline const std::string kHeader = "SP A < REQFIL";
inline const std::string kDateAndTime = " on 12-31-1994 at 23:59:59";

struct SubjectRequest {
  std::string Subject;
  std::string SenderName;
  float SizeLimit = 20000;
  float PartSize = 5000;
  int Hold = 0;
};

// The scratch's state with the request filled in as the request reader and the
// size-limit look-up would leave it.
inline RunState& StateFor(Scratch& scratch, const SubjectRequest& spec) {
  RunState& state = scratch.State();
  Request& request = state.Current;
  request.Sender = "A";
  request.ReturnAddress = "A";
  request.ReplyHeader = kHeader;
  request.Subject = spec.Subject;
  request.SenderName = spec.SenderName;
  SplitSubjectWords(spec.Subject, request.Words, request.Number);
  request.SizeLimit = spec.SizeLimit;
  request.PartSize = spec.PartSize;
  request.Hold = spec.Hold;
  return state;
}

// Calls the search as the dispatcher does and gives what the output file holds.
inline std::string SearchReply(Scratch& scratch, const SubjectRequest& spec, std::string* result = nullptr) {
  RunState& state = StateFor(scratch, spec);
  const std::string outcome =
      AnswerSubjectSearch(state.Context, state.Current, state.Writer, {state.Current.Words[0], state.Current.Number})
          .Result;
  if (result != nullptr) *result = outcome;
  return scratch.Read("REQFIL.OUT");
}

// A whole reply: two empty lines, the given lines, the banner as signature and
// the end line.
inline std::string WholeReply(const std::vector<std::string>& lines) {
  std::vector<std::string> all = {"", ""};
  all.insert(all.end(), lines.begin(), lines.end());
  all.push_back(kBanner);
  all.push_back("/EX");
  return Crlf(all);
}

// The lines of a cut to message `next` of a reply with `subject`.
inline std::vector<std::string> CutLines(int next, const std::string& subject) {
  return {"Continued in split  " + std::to_string(next), "/EX", kHeader,
          "Orvapart # " + std::to_string(next) + "  > " + subject,
          "Continued from split  " + std::to_string(next - 1), ""};
}

inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace orvatrix::testing
