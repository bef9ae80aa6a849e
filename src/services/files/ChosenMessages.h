// SPDX-License-Identifier: GPL-3.0-or-later
// Writing some of the messages of a file reply, each byte for byte as the
// whole reply carries it: the first with its header, subject line, greeting
// and first body line, a later one with the start of its ContinuationBlock,
// each but the reply's last with the end of the block that follows it, and
// the reply's last with the RequestTrailer lines and the Signature. A
// requester who lost messages of a reply gets them again this way, and a
// reply whose every message is chosen is written as a whole reply is.
#pragma once

#include <cstdint>
#include <string>

#include "reply/ReplyWriter.h"
#include "services/files/PartList.h"
#include "state/Request.h"

namespace orvatrix {

// What the messages of a file reply carry besides their bodies.
struct FileReplyMessages {
  uint32_t Count = 1;       // the messages of the whole reply
  std::string SubjectLine;  // of the first: "Accepted > D1 RANDOM.BIN"
  std::string SubjectTail;  // of the others, after "Split # n > "
  // Written in the first after the greeting ("" for none).
  std::string FirstBodyLine;
  std::string RequestTrailer;
};

// The messages of one reply, told in increasing order as the whole reply
// reaches them; what a message carries is written when it is chosen, the rest
// of the reply is not.
class ChosenMessageWriter {
 public:
  // The reply's header line has been written at `replyStart` (the destination's
  // Taken() before it) and nothing after it; it goes when the first message is
  // not chosen. `chosen` names messages from 1 to Count, at least one.
  ChosenMessageWriter(const Request& request, ReplyWriter& writer, const FileReplyMessages& messages,
                      const ChosenParts& chosen, uint64_t replyStart);

  // The reply reaches message `number` (1 first, then each next one): writes
  // its start when it is chosen, and the end of the message before when that
  // one is chosen.
  void Begin(uint32_t number);
  // Whether the message begun last is chosen: its body goes in the reply.
  bool Writing() const { return writing_; }
  // Whether a chosen message follows the one begun last.
  bool MoreChosen() const { return current_ < chosen_.Ranges.back().Last; }
  // Ends the reply after the body of the last chosen message, which has been
  // begun: the RequestTrailer lines and EndReply after the reply's last
  // message, else the end of its ContinuationBlock.
  void End();

 private:
  const Request& request_;
  ReplyWriter& writer_;
  const FileReplyMessages& messages_;
  const ChosenParts& chosen_;
  uint32_t current_ = 0;
  bool writing_ = false;
};

}  // namespace orvatrix
