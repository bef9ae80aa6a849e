// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the file service tests: the standard setup, request
// messages for whole runs, and the replies they are compared with.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include <map>
#include <string>
#include <vector>

#include "run/RunState.h"
#include "support/Scratch.h"

namespace orvatrix::filetests {

using testing::Crlf;
using testing::SplitCrlf;
using testing::Scratch;

// The header line of every reply to the requests below.
inline const std::string kHeader = "SP N0CALL@HOMEBBS.#REGION.ST.USA.NA < REQFIL";
inline const std::string kRouting = "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA";
inline const std::string kMakeDirectory = "<make a directory>";

// D1 keeps its files in FILES, D2 in MORE, MODS (the batch default) in MODS;
// the server's own files are in SERVER.
inline testing::SetupSpec StandardSetup(const std::string& partSize = "5000", const std::string& sizeLimit = "20000") {
  testing::SetupSpec spec;
  spec.ServerDir = "SERVER\\";
  spec.PartSize = partSize;
  spec.SizeLimit = sizeLimit;
  spec.Databases = {{"D1", "FILES\\", "General files"}, {"D2", "MORE\\", "More files"}, {"MODS", "MODS\\", "Mods"}};
  return spec;
}

inline void WriteStandardSetup(Scratch& scratch, const std::string& partSize = "5000",
                               const std::string& sizeLimit = "20000") {
  scratch.WriteSetup(StandardSetup(partSize, sizeLimit));
  scratch.MakeDirectory("SERVER");
}

// For a sender test: the standard setup, `contents` as IN.TXT, and the run
// state writing a reply with kHeader in parts of 5000 to OUT.TXT.
inline RunState& StateSendingToOut(Scratch& scratch, const std::string& contents) {
  WriteStandardSetup(scratch);
  scratch.Write("IN.TXT", contents);
  RunState& state = scratch.State();
  state.Current.ReplyHeader = kHeader;
  state.Current.PartSize = 5000;
  state.Writer.Destination.Open(scratch.TheDoor(), "OUT.TXT");
  return state;
}

// Sets a file's modification time (host path in the scratch) to a local time.
inline void SetModified(Scratch& scratch, const std::string& path, int year, int month, int day, int hour, int minute,
                        int second) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch.Root() + "/" + path).c_str(), times, 0), 0);
}

// Writes files (host paths in the scratch); kMakeDirectory makes a directory.
inline void Present(Scratch& scratch, const std::map<std::string, std::string>& files) {
  for (const auto& [path, contents] : files) {
    if (contents == kMakeDirectory) {
      scratch.MakeDirectory(path);
    } else {
      scratch.Write(path, contents);
    }
  }
}

// One message of the request file from N0CALL at HOMEBBS: header, subject, the
// routing line, the body lines and "/EX".
inline std::vector<std::string> Message(const std::string& subject, const std::vector<std::string>& body = {}) {
  std::vector<std::string> lines = {"SP REQFIL < N0CALL ", subject, kRouting};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("/EX");
  return lines;
}

// Joins groups of lines.
inline std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> groups) {
  std::vector<std::string> all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}

// Writes the request file from the messages, runs the server and expects a
// regular end.
inline void RunMessages(Scratch& scratch, std::initializer_list<std::vector<std::string>> messages) {
  scratch.Write("REQFIL.IN", Crlf(Lines(messages)));
  ASSERT_EQ(scratch.Run(), 0);
}

// What one run answers to one request from N0CALL: the output file, emptied
// before the run.
inline std::string ReplyTo(Scratch& scratch, const std::string& subject, const std::vector<std::string>& body = {}) {
  scratch.Write("REQFIL.OUT", "");
  scratch.Write("REQFIL.IN", Crlf(Message(subject, body)));
  EXPECT_EQ(scratch.Run(), 0);
  return scratch.Read("REQFIL.OUT");
}

// The messages of a reply file, each its bytes from its send line to "/EX"
// and its line end.
inline std::vector<std::string> MessageTexts(const std::string& reply) {
  std::vector<std::string> messages;
  size_t start = 0;
  for (size_t end; (end = reply.find("\r\n/EX\r\n", start)) != std::string::npos; start = end + 7) {
    messages.push_back(reply.substr(start, end + 7 - start));
  }
  return messages;
}

// The subject lines (the line after each header line) of the replies in a file.
inline std::vector<std::string> ReplySubjects(const std::string& text) {
  std::vector<std::string> subjects;
  const std::vector<std::string> lines = SplitCrlf(text);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == kHeader && (i == 0 || lines[i - 1] == "/EX")) subjects.push_back(lines[i + 1]);
  }
  return subjects;
}

// The outcome texts of the request log, one per logged request.
inline std::vector<std::string> LoggedOutcomes(const Scratch& scratch) {
  std::vector<std::string> outcomes;
  for (const std::string& line : SplitCrlf(scratch.Read("SERVER/ORVA.LOG"))) {
    const size_t start = line.find(" ** ");
    if (start == std::string::npos || line.size() < start + 7 || line.compare(line.size() - 3, 3, " **") != 0) continue;
    outcomes.push_back(line.substr(start + 4, line.size() - 3 - (start + 4)));
  }
  return outcomes;
}

// The seven lines that start part `n` of a file reply, subject cut to `width`.
inline std::vector<std::string> Split(int n, const std::string& tail, size_t width = std::string::npos) {
  const std::string number = " " + std::to_string(n);
  return {"",
          "Continued in Split #" + number,
          "/EX",
          kHeader,
          ("Split #" + number + " > " + tail).substr(0, width),
          "Continued from Split # " + std::to_string(n - 1),
          ""};
}

// The end of a reply with the plain Banner signature.
inline std::vector<std::string> Ending(const std::vector<std::string>& trailerLines = {}) {
  return Lines({trailerLines, {"", kBanner, "", "/EX"}});
}

// A text of exactly `width` characters that starts with `start`.
inline std::string Filled(const std::string& start, size_t width) {
  std::string text = start;
  text.resize(width, '.');
  return text;
}

}  // namespace orvatrix::filetests
