#include "services/database/DatabaseSearch.h"

#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"
#include "reply/Signature.h"
#include "services/database/SubjectDatabaseScan.h"
#include "services/database/SubjectNotices.h"
#include "services/database/SubjectReply.h"
#include "text/DateTimeText.h"

namespace orvatrix {

namespace {

// The trailer of a reply to W; every other reply takes the server's own.
constexpr const char* kSubjectListTrailer = "REQWHAT.TRL";
constexpr const char* kDatabasePattern = "*.DAT";
constexpr size_t kDatabaseExtensionLength = 4;

enum class ReplyKind { SubjectsWithListTrailer, Subjects, DatabaseList, Entry };

ReplyKind KindOf(const std::string& kind) {
  if (kind == "W") return ReplyKind::SubjectsWithListTrailer;
  if (kind == "WHAT") return ReplyKind::Subjects;
  if (kind == "WD") return ReplyKind::DatabaseList;
  return ReplyKind::Entry;
}

// The server's database: its request file without the last three characters.
std::string DatabaseName(const RunState& state) {
  const std::string& file = state.RequestFile;
  return file.substr(0, file.size() >= 3 ? file.size() - 3 : 0);
}

std::string OnDateAtTime(const RunState& state) {
  const LocalTime now = state.TheDoor.Now();
  return " on " + DateText(now) + " at " + TimeText(now);
}

void AddHeading(const RunState& state, ReplyKind kind, const std::string& databaseName, SubjectReply& reply) {
  switch (kind) {
    case ReplyKind::SubjectsWithListTrailer:
      AddReplyLine(reply, "The following subjects are in the " + databaseName + " database" + OnDateAtTime(state));
      break;
    case ReplyKind::Subjects:
    case ReplyKind::Entry:
      AddReplyLine(reply, "From the " + databaseName + " database" + OnDateAtTime(state));
      break;
    case ReplyKind::DatabaseList: {
      AddReplyLine(reply, "The following databases are listed at " + state.Setup.BbsCall);
      const LocalTime now = state.TheDoor.Now();
      AddReplyLine(reply, "On " + DateText(now) + " at " + TimeText(now));
      break;
    }
  }
  AddReplyLine(reply, "");
}

// The names of the server directory's .DAT files without their extension, in the
// directory's order; not measured against the size limit.
void AddDatabaseList(const RunState& state, SubjectReply& reply) {
  for (const std::string& name : ListMatchingFiles(state.TheDoor, state.Setup.ServerDir + kDatabasePattern)) {
    if (name.size() <= kDatabaseExtensionLength) continue;
    AddReplyLine(reply, std::string_view(name).substr(0, name.size() - kDatabaseExtensionLength));
  }
  AddReplyLine(reply, "");
}

// Adds the trailer file's lines, applying the size rule after each. When the
// reply passes the size limit during the trailer, the notice takes its place
// and the trailer is added again from its first line; after a notice the limit
// no longer applies, so that happens at most once.
void AddTrailer(const RunState& state, const std::string& fileName, SubjectReply& reply) {
  CreateIfMissing(state.TheDoor, fileName);
  std::string line;
  for (;;) {
    LineReader file(state.TheDoor, fileName);
    const size_t keep = reply.NoticeGiven ? std::string::npos : HeldLineLimit(state.Request);
    bool passedLimit = false;
    while (!passedLimit && !file.AtEnd()) {
      const bool whole = file.ReadLine(line, keep);
      reply.TrailerStarted = true;
      if (whole) {
        AddFileLine(reply, line);
        passedLimit = ApplySizeRule(reply, state);
      } else {
        ReplaceWithNotice(reply, TooLargeNotice(state));
        passedLimit = true;
      }
    }
    if (!passedLimit) return;
  }
}

}  // namespace

std::string DatabaseFileName(const RunState& state) { return state.Setup.ServerDir + DatabaseName(state) + ".DAT"; }

std::string AnswerSubjectSearch(RunState& state, const SubjectSearchArguments& arguments) {
  const std::string& kind = arguments.Kind;
  const std::string& number = arguments.Number;
  PrepareSignature(state, "", true);
  const RequestRecord& request = state.Request;
  const ReplyKind replyKind = KindOf(kind);
  const std::string databaseName = DatabaseName(state);

  SubjectReply reply = StartSubjectReply(request);
  AddReplyLine(reply, request.ReplyHeader);
  AddReplyLine(reply, "Accepted > " + request.Subject);
  if (GreetingIsDue(request.SenderName)) AddReplyLine(reply, "Hello, " + request.SenderName);
  AddHeading(state, replyKind, databaseName, reply);

  float found = 0;
  switch (replyKind) {
    case ReplyKind::DatabaseList:
      found = 1;
      AddDatabaseList(state, reply);
      break;
    case ReplyKind::SubjectsWithListTrailer:
    case ReplyKind::Subjects:
      found = ScanSubjectDatabase(state, DatabaseFileName(state), ScanKind::SubjectList, number, reply);
      break;
    case ReplyKind::Entry:
      found = ScanSubjectDatabase(state, DatabaseFileName(state), ScanKind::EntrySearch, number, reply);
      break;
  }
  if (found == 0) ReplaceWithNotice(reply, NotFoundNotice(state, databaseName, kind, number));

  const char* trailer = replyKind == ReplyKind::SubjectsWithListTrailer ? kSubjectListTrailer : kServerTrailerFile;
  AddTrailer(state, state.Setup.ServerDir + trailer, reply);

  // Two empty lines before the header; the signature follows the trailer
  // directly. The hold file is never used.
  std::string message = std::string(kCRLF) + kCRLF + reply.Text;
  AppendGuardedLines(message, state.Signature);
  message += std::string(kMessageEnd) + kCRLF;
  WriteAssembledReply(state, message);
  return kResultOk;
}

}  // namespace orvatrix
