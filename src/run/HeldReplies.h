// SPDX-License-Identifier: GPL-3.0-or-later
// The hold files: the replies to held requesters wait in the working directory
// in a file named after their part size (2000.OUT), in the BBS's import format,
// until the sysop releases them (orvatrix --release) or deletes the file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Door.h"
#include "text/DateTimeText.h"

namespace orvatrix {

// Whether a name is that of a hold file: a part size as the reply writer names
// it (digits, perhaps with a point) and ".OUT", case aside.
bool IsHoldFileName(const std::string& name);

// The hold files of the working directory, in byte order of their names; never
// `outputFile`, whose name may look like one.
std::vector<std::string> HoldFiles(Door& door, const std::string& outputFile);

// What an import file holds: its whole messages (each ended by its "/EX" line),
// whom they go to (the address of each send line, in order of first
// appearance, with its count of messages), its length and when it was last
// written. Text after the last "/EX" is no message.
struct HeldMessages {
  uint64_t Bytes = 0;
  size_t Messages = 0;
  std::vector<std::pair<std::string, size_t>> Addressees;
  LocalTime LastWritten;
};

// Reads an import file (a hold file, or replies a hand-over took); throws
// RunError when it cannot be read.
HeldMessages ReadHeldMessages(Door& door, const std::string& name);

// "3 messages to N0CALL@W1BBS (2), K1ABC@W1BBS", at most `shown` addresses and
// a count of the others.
std::string MessagesText(const HeldMessages& held, size_t shown = 3);

}  // namespace orvatrix
