// SPDX-License-Identifier: GPL-3.0-or-later
// Messages of a file in the BBS's message import format, as the file says them:
// a send line "SP TO@ROUTE < FROM", a subject line, the body lines, and the end
// line "/EX". These are the messages that a file means to deliver; what the BBS
// makes of them is read back by StoredMessages.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvatrix::interop {

struct ImportMessage {
  std::size_t LineNumber = 0;  // of the send line, counted from 1
  std::string SendLine;
  std::string To;
  std::string Route;  // the text after "@", empty without one
  std::string From;
  std::string Subject;
  std::string Body;  // every body line followed by CR LF, as the BBS stores it
};

struct ImportFile {
  std::vector<ImportMessage> Messages;
  // Where the file breaks the format itself: a line outside any message (empty
  // lines between messages excepted), a message that the file does not end, a
  // send line without its "<".
  std::vector<std::string> Faults;
};

// Reads the file's bytes. A line ends at LF, and a CR right before it is not part
// of the line. A message ends only at a line that is exactly "/EX", so that a body
// line which merely begins with "/EX" stays in the body it was meant for.
ImportFile ParseImportFile(const std::string& bytes);

}  // namespace orvatrix::interop
