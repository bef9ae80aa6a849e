// SPDX-License-Identifier: GPL-3.0-or-later
// Requests for chosen parts of a file reply: "D1 BIG.TXT PART 3", "GET D1
// RANDOM.BIN PART 2-4,7". The reply holds just those messages of the reply that
// the whole request would get now, each byte for byte as that reply carries it
// (ChosenMessages.h): for a text file its "Split #" messages, for a 7plus file
// its parts. A request whose whole reply is a rejection gets that rejection.
//
// A requester asks for parts of a reply sent before, cut with the tagline it
// carried then, which changed the Signature's length and so the
// TrailerAllowance. Nothing is remembered of that reply: the cut is followed
// under every TrailerAllowance the server's files can give now
// (FirstReplyAllowances.h). Messages that every allowance cuts alike go as
// they are; when the list names a message that an allowance would cut
// otherwise, every message from the first such one to the last goes, so that
// the lines the requester lacks are there whichever tagline the first reply
// had. A 7plus reply is cut alike exactly when every allowance gives the same
// lines per part; otherwise all of it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reply/ReplyWriter.h"
#include "services/files/FileRequestCall.h"
#include "services/files/PartList.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The messages a reply of chosen parts sends, from a reply of `messages`
// messages (`mostMessages` the most that any cut gives) whose messages from
// `firstUnsettled` on (0: none) are cut otherwise by some allowance: the parts
// the list names, and when it names any from `firstUnsettled` on, all of those
// to the last. Nothing when the list could not be read, names no part, or
// names one past `mostMessages`.
std::optional<ChosenParts> PartsToSend(const std::optional<PartList>& list, uint32_t messages, uint32_t mostMessages,
                                       uint32_t firstUnsettled);

// Answers the request for the parts in call.PartList once the checks have
// passed (the file open as they left it, its size not yet held to the limit):
// the chosen messages, a rejection when the file cannot go, when what is sent
// passes the size limit, or a short reply with the count of parts when the list
// names none or a part past the last. Gives the outcome text.
std::string AnswerPartRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                              FileRequestCall& call);

}  // namespace orvatrix
