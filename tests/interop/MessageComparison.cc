// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageComparison.h"

#include <algorithm>
#include <cctype>

#include "BbsHazards.h"
#include "TextQuote.h"

namespace orvatrix::interop {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The message as the BBS writes down what it means, without any loss: calls and
// routes in upper case, no route for a message to the BBS itself, a subject
// without trailing blanks, and a line end written CR CR LF taken as the one line
// end it is. `notes` says which of these applied.
ImportMessage InBbsForm(const ImportMessage& message, const std::string& bbsCall, std::vector<std::string>& notes) {
  ImportMessage form = message;
  form.To = Upper(message.To);
  form.Route = Upper(message.Route);
  form.From = Upper(message.From);
  if (form.To != message.To || form.Route != message.Route || form.From != message.From)
    notes.push_back("calls and route in upper case");
  if (!bbsCall.empty() && form.Route.substr(0, form.Route.find('.')) == Upper(bbsCall)) {
    form.Route.clear();
    notes.push_back("no route to this BBS");
  }
  while (!form.Subject.empty() && form.Subject.back() == ' ') form.Subject.pop_back();
  if (form.Subject != message.Subject) notes.push_back("subject without its trailing blanks");
  std::string body;
  std::size_t crs = 0;
  for (std::size_t i = 0; i < message.Body.size(); ++i) {
    if (message.Body.compare(i, 3, "\r\r\n") == 0) {
      ++crs;
      continue;
    }
    body += message.Body[i];
  }
  if (crs > 0) {
    form.Body = body;
    notes.push_back(std::to_string(crs) + " line end(s) CR CR LF as CR LF");
  }
  return form;
}

// Two messages are taken for the same when addressee, sender and the subject as
// the BBS keeps it (60 characters) agree; the alignment pairs them in order.
std::string Key(const ImportMessage& m) { return m.To + "<" + m.From + "|" + m.Subject.substr(0, 60); }
std::string Key(const StoredMessage& m) { return m.To + "<" + m.From + "|" + m.Subject; }

// Where two bodies first differ: the byte offset, the line there and both texts
// from the start of that line.
std::string BodyDifference(const std::string& intended, const std::string& stored) {
  std::size_t at = 0;
  const std::size_t common = std::min(intended.size(), stored.size());
  while (at < common && intended[at] == stored[at]) ++at;
  const std::size_t lineStart = at == 0 ? std::string::npos : intended.rfind('\n', at - 1);
  const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
  const auto line = std::count(intended.begin(), intended.begin() + static_cast<std::ptrdiff_t>(from), '\n') + 1;
  auto excerpt = [&](const std::string& body) { return Quoted(body.substr(std::min(from, body.size()), 100)); };
  return "body differs at byte " + std::to_string(at) + " (body line " + std::to_string(line) + "; intended " +
         std::to_string(intended.size()) + " bytes, stored " + std::to_string(stored.size()) + ")\n        intended " +
         excerpt(intended) + "\n        stored   " + excerpt(stored);
}

std::vector<std::string> Differences(const ImportMessage& intended, const StoredMessage& stored) {
  std::vector<std::string> differences;
  auto field = [&](const char* name, const std::string& meant, const std::string& got) {
    if (meant != got) differences.push_back(std::string(name) + " intended " + Quoted(meant) + ", stored " + Quoted(got));
  };
  field("addressee", intended.To, stored.To);
  field("route", intended.Route, stored.Route);
  field("sender", intended.From, stored.From);
  field("subject", intended.Subject, stored.Subject);
  if (stored.BodyMissing) {
    differences.push_back("no message text file was stored");
  } else if (intended.Body != stored.Body) {
    differences.push_back(BodyDifference(intended.Body, stored.Body));
  }
  return differences;
}

std::string Summary(const ImportMessage& message) {
  return Quoted(message.SendLine) + " " + Quoted(message.Subject.substr(0, 60));
}

// Pairs of (intended index, stored index); an index equal to the list's size
// stands for "none". The longest common run of equal keys gives the anchors; the
// messages between two anchors are paired in order when there are as many of
// each; otherwise none of them is paired.
std::vector<std::pair<std::size_t, std::size_t>> Align(const std::vector<ImportMessage>& intended,
                                                       const std::vector<StoredMessage>& stored) {
  const std::size_t n = intended.size(), m = stored.size();
  std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = Key(intended[i]) == Key(stored[j]) ? common[i + 1][j + 1] + 1
                                                        : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::size_t i = 0, j = 0, gapI = 0, gapJ = 0;
  auto closeGap = [&](std::size_t endI, std::size_t endJ) {
    if (endI - gapI == endJ - gapJ) {
      while (gapI < endI) pairs.emplace_back(gapI++, gapJ++);
    }
    while (gapI < endI) pairs.emplace_back(gapI++, m);
    while (gapJ < endJ) pairs.emplace_back(n, gapJ++);
  };
  while (i < n && j < m) {
    if (Key(intended[i]) == Key(stored[j]) && common[i][j] == common[i + 1][j + 1] + 1) {
      closeGap(i, j);
      pairs.emplace_back(i++, j++);
      gapI = i;
      gapJ = j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  closeGap(n, m);
  return pairs;
}

}  // namespace

ComparisonCounts CompareMessages(const std::vector<ImportMessage>& intended,
                                 const std::vector<StoredMessage>& stored, const std::string& bbsCall,
                                 std::ostream& report) {
  ComparisonCounts counts;
  counts.Intended = intended.size();
  counts.Stored = stored.size();
  std::vector<std::vector<std::string>> notes(intended.size());
  std::vector<ImportMessage> forms;
  for (std::size_t i = 0; i < intended.size(); ++i) forms.push_back(InBbsForm(intended[i], bbsCall, notes[i]));
  for (auto [i, j] : Align(forms, stored)) {
    if (j == stored.size()) {
      report << "  intended message " << i + 1 << ": NOT STORED " << Summary(intended[i]) << " (file line "
             << intended[i].LineNumber << ")\n";
      for (const std::string& hazard : ImportHazards(intended[i])) report << "      hazard: " << hazard << "\n";
      continue;
    }
    if (i == intended.size()) {
      const StoredMessage& extra = stored[j];
      report << "  stored #" << extra.Number << ": NOT INTENDED " << Quoted(extra.To) << "@" << Quoted(extra.Route)
             << " < " << Quoted(extra.From) << " " << Quoted(extra.Subject) << "\n";
      continue;
    }
    std::vector<std::string> differences = Differences(forms[i], stored[j]);
    report << "  intended message " << i + 1 << ": ";
    if (differences.empty()) {
      ++counts.Identical;
      report << "identical " << Summary(intended[i]) << ", body " << stored[j].Body.size() << " bytes";
      for (const std::string& note : notes[i]) report << "; " << note;
      report << "\n";
    } else {
      report << "DIFFERS " << Summary(intended[i]) << " (file line " << intended[i].LineNumber << ", stored #"
             << stored[j].Number << ")\n";
      for (const std::string& difference : differences) report << "      " << difference << "\n";
      for (const std::string& hazard : ImportHazards(intended[i])) report << "      hazard: " << hazard << "\n";
      for (const std::string& note : notes[i]) report << "      as the BBS writes it: " << note << "\n";
    }
  }
  return counts;
}

}  // namespace orvatrix::interop
