// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/TaglineCheck.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "reply/Signature.h"
#include "run/ErrorTable.h"
#include "run/TaglineCounter.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

struct Take {
  size_t Line = 0;         // the line the tagline comes from; 0 for an empty tagline
  float Wanted = 0;        // the counter to be written back
  bool Rewritten = false;  // whether it fits the counter line
  float Written = 0;       // the counter as a later reply reads it back
};

// One reply's take, as TakeTagline takes it, on the line flags.
Take TakeOnce(float counter, size_t width, const std::vector<bool>& notEmpty) {
  size_t next = 0;
  const TaglineTake taken = TakeFromRotation(counter, [&](std::string& line) {
    line.assign(notEmpty[next] ? 1 : 0, 'T');
    return ++next == notEmpty.size();
  });
  Take take;
  take.Line = taken.Line;
  take.Wanted = taken.NextCounter;
  const std::optional<std::string> written = RewrittenCounterLine(taken.NextCounter, width);
  take.Rewritten = written.has_value();
  if (written) take.Written = ToSingle(NumberValue(*written));
  return take;
}

// "3", "3 and 5", "10 to 12", "2, 4 and 6 to 9".
std::string LineList(const std::vector<size_t>& lines) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    parts.push_back(j == i ? std::to_string(lines[i]) : std::to_string(lines[i]) + " to " + std::to_string(lines[j]));
    i = j + 1;
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

std::string TaglineName(size_t line) {
  return line == 0 ? "an empty tagline" : "the tagline of line " + std::to_string(line);
}

}  // namespace

TaglineRotation FollowTaglineRotation(const std::string& counterLine, const std::vector<bool>& taglineNotEmpty) {
  TaglineRotation rotation;
  const size_t width = counterLine.size();
  float counter = ToSingle(NumberValue(counterLine));
  std::vector<float> seen;
  Take take = TakeOnce(counter, width, taglineNotEmpty);
  rotation.NextLine = take.Line;
  // Every counter after the first lies between 1 and the number of lines plus
  // two, so the counters repeat within that many takes.
  for (size_t takes = 0;; ++takes) {
    if (std::find(rotation.ReachedLines.begin(), rotation.ReachedLines.end(), take.Line) ==
        rotation.ReachedLines.end()) {
      rotation.ReachedLines.push_back(take.Line);
    }
    seen.push_back(counter);
    if (!take.Rewritten) {
      rotation.Stalls = true;
      rotation.NeverAdvances = takes == 0;
      rotation.CounterWithoutRoom = take.Wanted;
      rotation.StallLine = take.Line;
      break;
    }
    counter = take.Written;
    if (std::find(seen.begin(), seen.end(), counter) != seen.end() || takes > taglineNotEmpty.size() + 4) break;
    take = TakeOnce(counter, width, taglineNotEmpty);
  }
  std::sort(rotation.ReachedLines.begin(), rotation.ReachedLines.end());
  return rotation;
}

void CheckTaglineRotation(const std::string& counterLine, const std::vector<bool>& taglineNotEmpty,
                          const std::string& fileName, CheckReport& report) {
  if (taglineNotEmpty.empty()) {
    AddFinding(report, FindingKind::Note, fileName, "no tagline after the counter line; replies carry none");
    return;
  }
  const TaglineRotation rotation = FollowTaglineRotation(counterLine, taglineNotEmpty);
  if (!rotation.Stalls) {
    const size_t taglines = static_cast<size_t>(std::count(taglineNotEmpty.begin(), taglineNotEmpty.end(), true));
    AddFinding(report, FindingKind::Note, fileName,
               CountText(taglines, "tagline", "taglines") + "; the next reply gets " +
                   TaglineName(rotation.NextLine));
    return;
  }
  std::vector<size_t> unused;
  for (size_t i = 0; i < taglineNotEmpty.size(); ++i) {
    const size_t line = i + 2;
    if (taglineNotEmpty[i] &&
        std::find(rotation.ReachedLines.begin(), rotation.ReachedLines.end(), line) == rotation.ReachedLines.end()) {
      unused.push_back(line);
    }
  }
  const size_t width = counterLine.size();
  const std::string room = "no room for the counter " + BareNumberText(rotation.CounterWithoutRoom);
  std::string text = "the counter line \"" + counterLine + "\" (" + std::to_string(width) +
                     (width == 1 ? " character) " : " characters) ");
  text += rotation.NeverAdvances
              ? "is too short to ever advance (" + room + "): every reply gets " + TaglineName(rotation.StallLine)
              : "has " + room + ": the rotation stops at " + TaglineName(rotation.StallLine);
  if (unused.size() == 1) text += "; line " + LineList(unused) + " is never used";
  if (unused.size() > 1) text += "; lines " + LineList(unused) + " are never used";
  text += "; pad the counter line with blanks";
  AddFinding(report, FindingKind::Warning, FindingPlace(fileName, 1), text);
}

void CheckTaglineFile(const RunState& state, CheckReport& report) {
  const std::string name = state.Context.Setup.ServerDir + kRotateFile;
  if (!NameExists(state.Context.TheDoor, name)) {
    AddFinding(report, FindingKind::Note, name, "absent; replies carry no tagline");
    return;
  }
  std::string counterLine;
  std::vector<bool> notEmpty;
  try {
    LineReader file(state.Context.TheDoor, name);
    if (file.AtEnd()) {
      AddFinding(report, FindingKind::Note, name, "empty; replies carry no tagline");
      return;
    }
    file.ReadLine(counterLine);
    std::string start;
    while (!file.AtEnd()) {
      file.ReadLine(start, 1);
      notEmpty.push_back(!start.empty());
    }
  } catch (const RunError& failure) {
    AddFinding(report, FindingKind::Warning, name,
               CannotBeReadText(failure.Number()) + "; replies carry no tagline");
    return;
  }
  CheckTaglineRotation(counterLine, notEmpty, name, report);
  if (const std::string warning = TaglineCounterWarning(state.Context); !warning.empty() && !notEmpty.empty()) {
    AddFinding(report, FindingKind::Warning, name, warning);
  }
}

}  // namespace orvatrix
