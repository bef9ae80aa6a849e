// SPDX-License-Identifier: GPL-3.0-or-later
// The directory service: the database list, the listing of one database's
// directory, and the search of the databases' INDEX files.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// What a directory request (W...) or an INDEX/FIND search asks for.
struct DirectoryRequestArguments {
  std::string DirectoryName;
  // The file name pattern of a listing, or the text that a search looks for.
  std::string Criteria;
  bool Search = false;
};

// Answers a directory request or, with Search, an INDEX/FIND search; gives the
// outcome text: "OK", "Invalid directory ", "None found " or "Substituted ".
Outcome AnswerDirectoryRequest(const RunContext& context, const Request& request, ReplyWriter& writer,
                               const DirectoryRequestArguments& arguments);

}  // namespace orvatrix
