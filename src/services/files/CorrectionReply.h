// SPDX-License-Identifier: GPL-3.0-or-later
// Answering a file request whose body holds 7plus error reports for the file
// (SevenPlusErrorReport.h) with the correction files that carry the code lines
// they list (SevenPlusCorrection.h), each correction file one message of the
// reply, with the subjects, greeting, trailer lines and Signature of a file
// reply. Several reports in one body are answered together.
//
// A report is answered only when it is about the file as it stands: readable,
// with its check line right; the file's 8.3 name, size and date word; lines
// per part that an encoder can write for a file of that size; parts and lines
// inside the file at those lines per part. Any other report gets a rejection
// that says why and how to have the whole file again; a report that lists no
// line gets one that says the copy lacks nothing. The report is a stranger's
// text: of its fields only the checked 8.3 name is ever shown.
#pragma once

#include <string>

#include "reply/ReplyWriter.h"
#include "services/files/FileRequestCall.h"
#include "services/files/SevenPlusErrorReport.h"
#include "state/Request.h"
#include "state/RunContext.h"

namespace orvatrix {

// The error reports in a request's body, its first body line included.
FoundErrorReports ErrorReportsInBody(const Request& request);

// Answers the reports in call.Reports once the checks have passed (the file
// open as they left it, its size not yet held to the limit): with the
// correction; with the whole file, as the request without the reports gets it,
// when the correction would be no shorter than the whole reply or cannot be cut
// to the part size; or with a rejection. Gives the outcome text.
std::string AnswerErrorReports(const RunContext& context, const Request& request, ReplyWriter& writer,
                               FileRequestCall& call);

}  // namespace orvatrix
