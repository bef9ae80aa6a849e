// SPDX-License-Identifier: GPL-3.0-or-later
// The one parsed message: who asked, from where, what the subject asks for, the
// body, and the limits that apply to the requester. The request reader fills
// it, the size-limit lookup adds the limits, and the services read it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace orvatrix {

struct Request {
  std::string Sender;
  std::string ReturnAddress;
  std::string SenderName;
  std::string Subject;
  // The first line after the routing lines (the end line when the body is
  // empty; "" when the file ends among the routing lines).
  std::string FirstBodyLine;
  // The lines after the first body line up to the end line, without it, each
  // kept to its first 64 KB; at most kMostBodyBytes of them in all, the rest
  // passed over. A batch request names its files there.
  std::vector<std::string> BodyLines;
  // Whether the message has its end line; one that the file ends in has none.
  bool HasEndLine = false;
  std::string ReplyHeader;
  std::array<std::string, 7> Words;
  std::string Number;
  float SizeLimit = 0;
  float PartSize = 0;
  int Hold = 0;
};

// The body a request keeps, in bytes of its lines: more than any batch, and an
// error report of some 16,000 lost lines; a run of a request file of huge bodies
// stays within a megabyte of an empty run.
inline constexpr size_t kMostBodyBytes = 64 * 1024;

// How a service answered a request: the outcome text that the request log
// shows between " ** " and " **".
struct Outcome {
  std::string Result;
};

}  // namespace orvatrix
