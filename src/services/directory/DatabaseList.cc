// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/directory/DatabaseList.h"

#include "reply/ReplyWriter.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr const char* kHeadingRule = "========  ===========";
constexpr size_t kNameWidth = 9;

// The "Databases available" line, the headings and one row per database. The
// rows alone are counted towards the cut; the sender's name stands in for the
// lines before them.
void WriteDatabaseRows(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call) {
  WriteReplyLine(
      writer, "Databases available from " + context.ServerName + "@" + context.Setup.BbsCall + OnDateAtTime(context));
  WriteReplyLine(writer, kHeadingRule);
  WriteReplyLine(writer, "DBNAME    DESCRIPTION");
  WriteReplyLine(writer, kHeadingRule);
  call.RunningSize = GreetingAllowance(request);
  for (int k = 1; k < context.DatabaseEnd; ++k) {
    const std::string row = DatabaseRow(context.Databases[k]);
    CountTowardsCut(request, writer, call, static_cast<float>(row.size()), request.Subject);
    WriteReplyLine(writer, row);
  }
}

}  // namespace

std::string DatabaseRow(const DatabaseEntry& entry) {
  return PadOrCut(ToUpperAscii(entry.Name), kNameWidth) + " " + entry.Description;
}

void WriteDatabaseList(const RunContext& context, const Request& request, ReplyWriter& writer, DirectoryCall& call) {
  call.Kind = DirectoryReplyKind::List;
  call.Result = kResultOk;
  WriteReplyLine(writer, "Accepted > " + request.Subject);
  WriteHelloWhenGreeted(request, writer);
  WriteDatabaseRows(context, request, writer, call);
}

void WriteInvalidDirectory(const RunContext& context, const Request& request, ReplyWriter& writer,
                           DirectoryCall& call) {
  call.Kind = DirectoryReplyKind::List;
  call.Result = kResultInvalidDirectory;
  WriteReplyLine(writer, "Invalid directory > " + request.Subject);
  if (GreetsSender(request)) {
    WriteReplyLine(writer, "Sorry, " + request.SenderName);
    WriteReplyLine(writer, "");
  }
  WriteReplyLine(writer, "You have not selected a valid directory, select from the following");
  WriteDatabaseRows(context, request, writer, call);
}

}  // namespace orvatrix
