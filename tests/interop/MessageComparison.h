// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the messages an import file means with the messages the BBS stored,
// field by field and the body byte by byte, and writes the report.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ImportMessages.h"
#include "StoredMessages.h"

namespace orvatrix::interop {

struct ComparisonCounts {
  std::size_t Intended = 0;
  std::size_t Stored = 0;
  std::size_t Identical = 0;
  bool AllIdentical() const { return Intended == Stored && Stored == Identical; }
};

// Pairs the messages in order (the BBS numbers imported messages in the order of
// the file) and reports every difference of one message on lines of its own.
// `bbsCall` is the call of the BBS that stored them: a message routed to it is
// delivered there, and the BBS keeps no route for it.
ComparisonCounts CompareMessages(const std::vector<ImportMessage>& intended,
                                 const std::vector<StoredMessage>& stored, const std::string& bbsCall,
                                 std::ostream& report);

}  // namespace orvatrix::interop
