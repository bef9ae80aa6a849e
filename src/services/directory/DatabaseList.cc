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
void WriteDatabaseRows(RunState& state, DirectoryCall& call) {
  WriteReplyLine(state, "Databases available from " + state.ServerName + "@" + state.Setup.BbsCall +
                            OnDateAtTime(state));
  WriteReplyLine(state, kHeadingRule);
  WriteReplyLine(state, "DBNAME    DESCRIPTION");
  WriteReplyLine(state, kHeadingRule);
  call.RunningSize = GreetingAllowance(state.Request);
  for (int k = 1; k < state.DatabaseEnd; ++k) {
    const std::string row = DatabaseRow(state.Databases[k]);
    CountTowardsCut(state, call, static_cast<float>(row.size()), state.Request.Subject);
    WriteReplyLine(state, row);
  }
}

}  // namespace

std::string DatabaseRow(const DatabaseEntry& entry) {
  return PadOrCut(ToUpperAscii(entry.Name), kNameWidth) + " " + entry.Description;
}

void WriteDatabaseList(RunState& state, DirectoryCall& call) {
  call.Kind = DirectoryReplyKind::List;
  call.Result = kResultOk;
  WriteReplyLine(state, "Accepted > " + state.Request.Subject);
  WriteHelloWhenGreeted(state);
  WriteDatabaseRows(state, call);
}

void WriteInvalidDirectory(RunState& state, DirectoryCall& call) {
  call.Kind = DirectoryReplyKind::List;
  call.Result = kResultInvalidDirectory;
  WriteReplyLine(state, "Invalid directory > " + state.Request.Subject);
  if (GreetsSender(state.Request)) {
    WriteReplyLine(state, "Sorry, " + state.Request.SenderName);
    WriteReplyLine(state, "");
  }
  WriteReplyLine(state, "You have not selected a valid directory, select from the following");
  WriteDatabaseRows(state, call);
}

}  // namespace orvatrix
