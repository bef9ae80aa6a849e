// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportMessages.h"

#include <cctype>
#include <string_view>

#include "TextQuote.h"

namespace orvatrix::interop {
namespace {

constexpr std::string_view kEndLine = "/EX";

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::size_t stop = end;
    if (stop > start && end < bytes.size() && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(start[i])))
      return false;
  }
  return true;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Fills To, Route and From from "SP TO[@ROUTE] [@ ROUTE] < FROM [$BID]"; false
// when the line has no "<" with a call after it.
bool ReadSendLine(ImportMessage& message) {
  std::vector<std::string> words = Words(message.SendLine);
  if (words.size() < 4 || words[0] != "SP") return false;
  std::size_t i = 1;
  std::string to = words[i++];
  std::string route;
  if (std::size_t at = to.find('@'); at != std::string::npos) {
    route = to.substr(at + 1);
    to.resize(at);
  } else if (i < words.size() && words[i][0] == '@') {
    route = words[i++].substr(1);
    if (route.empty() && i < words.size() && words[i] != "<") route = words[i++];
  }
  if (i + 1 >= words.size() || words[i] != "<") return false;
  message.To = to;
  message.Route = route;
  message.From = words[i + 1];
  return true;
}

}  // namespace

ImportFile ParseImportFile(const std::string& bytes) {
  ImportFile file;
  std::vector<std::string> lines = SplitLines(bytes);
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::size_t lineNumber = i + 1;
    if (lines[i].empty()) {  // empty lines between two messages carry nothing
      ++i;
      continue;
    }
    ImportMessage message;
    message.LineNumber = lineNumber;
    message.SendLine = lines[i++];
    if (!StartsWithNoCase(message.SendLine, "SP ")) {
      file.Faults.push_back("line " + std::to_string(lineNumber) + " stands outside any message: " +
                            Quoted(message.SendLine));
      continue;
    }
    if (!ReadSendLine(message)) {
      file.Faults.push_back("line " + std::to_string(lineNumber) + " is not a send line SP TO < FROM: " +
                            Quoted(message.SendLine));
    }
    if (i == lines.size()) {
      file.Faults.push_back("the message of line " + std::to_string(lineNumber) + " has no subject line");
      break;
    }
    message.Subject = lines[i++];
    bool ended = false;
    while (i < lines.size()) {
      const std::string& line = lines[i++];
      if (line == kEndLine) {
        ended = true;
        break;
      }
      message.Body += line;
      message.Body += "\r\n";
    }
    if (!ended) {
      file.Faults.push_back("the message of line " + std::to_string(lineNumber) +
                            " is not ended by a line /EX before the end of the file");
    }
    file.Messages.push_back(std::move(message));
  }
  return file;
}

}  // namespace orvatrix::interop
