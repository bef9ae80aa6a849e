// SPDX-License-Identifier: GPL-3.0-or-later
#include "BbsHazards.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "TextQuote.h"

namespace orvatrix::interop {
namespace {

// The BBS reads every line in pieces of this many bytes.
constexpr std::size_t kPieceSize = 79;

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(start[i])))
      return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ImportHazards(const ImportMessage& message) {
  std::vector<std::string> hazards;
  auto add = [&](std::string text) { hazards.push_back(std::move(text)); };
  if (message.SendLine.size() > 77) add("send line longer than 77 characters (dropped)");
  if (message.To.size() > 6) add("addressee " + Quoted(message.To) + " longer than 6 characters (dropped)");
  if (message.From.size() > 6) add("sender " + Quoted(message.From) + " longer than 6 characters (dropped)");
  if (message.SendLine.find('@') != std::string::npos) {
    const std::string& route = message.Route;
    if (route.empty() || route.size() > 31) add("route " + Quoted(route) + " empty or longer than 31 characters");
    std::size_t start = 0;
    while (start <= route.size()) {
      std::size_t dot = route.find('.', start);
      std::size_t end = dot == std::string::npos ? route.size() : dot;
      if (end - start > 6) add("route part " + Quoted(route.substr(start, end - start)) + " longer than 6 characters");
      if (dot == std::string::npos) break;
      if (dot + 1 == route.size()) add("route " + Quoted(route) + " ends with a dot");
      start = dot + 1;
    }
  }
  if (message.Subject.size() > 60) add("subject longer than 60 characters (the BBS keeps 60)");
  if (message.Subject.size() > kPieceSize) add("subject longer than 79 bytes (the rest becomes a body line)");
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  const std::string& body = message.Body;
  while (start < body.size()) {
    std::size_t end = body.find("\r\n", start);
    std::string_view line(body.data() + start, end - start);
    ++lineNumber;
    const std::string where = "body line " + std::to_string(lineNumber) + " " + Quoted(line.substr(0, 40));
    // The BBS reads a long line in pieces and tests the start of each.
    for (std::size_t piece = 0; piece == 0 || piece < line.size(); piece += kPieceSize) {
      std::string_view rest = line.substr(std::min(piece, line.size()));
      if (StartsWithNoCase(rest, "/EX")) add(where + ": a piece begins with /EX (ends the message)");
      if (StartsWithNoCase(rest, "/AB")) add(where + ": a piece begins with /AB (drops the message)");
    }
    if (line.find('\0') != std::string_view::npos) add(where + ": holds a NUL byte");
    if (line.find('\x1a') != std::string_view::npos) add(where + ": holds a Ctrl-Z byte");
    // A CR at the very end is part of a line end written CR CR LF, which the BBS
    // stores as CR LF; any other CR is dropped.
    if (line.find('\r') < line.size() - 1) add(where + ": holds a CR byte inside the line");
    start = end + 2;
  }
  return hazards;
}

}  // namespace orvatrix::interop
