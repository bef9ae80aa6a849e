// SPDX-License-Identifier: GPL-3.0-or-later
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
std::string DatabaseName(const RunContext& context) {
  const std::string& file = context.RequestFile;
  return file.substr(0, file.size() >= 3 ? file.size() - 3 : 0);
}

void AddHeading(const RunContext& context, ReplyKind kind, const std::string& databaseName, SubjectReply& reply) {
  const LocalTime now = context.TheDoor.Now();
  switch (kind) {
    case ReplyKind::SubjectsWithListTrailer:
      AddReplyLine(reply, "The following subjects are in the " + databaseName + " database" + OnDateAtTimeText(now));
      break;
    case ReplyKind::Subjects:
    case ReplyKind::Entry:
      AddReplyLine(reply, "From the " + databaseName + " database" + OnDateAtTimeText(now));
      break;
    case ReplyKind::DatabaseList:
      AddReplyLine(reply, "The following databases are listed at " + context.Setup.BbsCall);
      AddReplyLine(reply, "On " + DateText(now) + " at " + TimeText(now));
      break;
  }
  AddReplyLine(reply, "");
}

// The names of the server directory's .DAT files without their extension, in the
// directory's order; not measured against the size limit.
void AddDatabaseList(const RunContext& context, SubjectReply& reply) {
  for (const std::string& name : ListMatchingFiles(context.TheDoor, context.Setup.ServerDir + kDatabasePattern)) {
    if (name.size() <= kDatabaseExtensionLength) continue;
    AddReplyLine(reply, std::string_view(name).substr(0, name.size() - kDatabaseExtensionLength));
  }
  AddReplyLine(reply, "");
}

// Adds the trailer file's lines, applying the size rule after each. When the
// reply passes the size limit during the trailer, the notice takes its place
// and the trailer is added again from its first line; after a notice the limit
// no longer applies, so that happens at most once.
void AddTrailer(const RunContext& context, const Request& request, const std::string& fileName, SubjectReply& reply) {
  CreateIfMissing(context.TheDoor, fileName);
  std::string line;
  for (;;) {
    LineReader file(context.TheDoor, fileName);
    const size_t keep = reply.NoticeGiven ? std::string::npos : HeldLineLimit(request);
    bool passedLimit = false;
    while (!passedLimit && !file.AtEnd()) {
      const bool whole = file.ReadLine(line, keep);
      reply.TrailerStarted = true;
      if (whole) {
        AddFileLine(reply, line);
        passedLimit = ApplySizeRule(reply, context, request);
      } else {
        ReplaceWithNotice(reply, TooLargeNotice(context, request));
        passedLimit = true;
      }
    }
    if (!passedLimit) return;
  }
}

}  // namespace

std::string DatabaseFileName(const RunContext& context) {
  return context.Setup.ServerDir + DatabaseName(context) + ".DAT";
}

Outcome AnswerSubjectSearch(const RunContext& context, const Request& request, ReplyWriter& writer,
                            const SubjectSearchArguments& arguments) {
  const std::string& kind = arguments.Kind;
  const std::string& number = arguments.Number;
  PrepareSignature(context, writer, "", true);
  const ReplyKind replyKind = KindOf(kind);
  const std::string databaseName = DatabaseName(context);

  SubjectReply reply = StartSubjectReply(request);
  AddReplyLine(reply, request.ReplyHeader);
  AddReplyLine(reply, "Accepted > " + request.Subject);
  if (GreetingIsDue(request.SenderName)) AddReplyLine(reply, "Hello, " + request.SenderName);
  AddHeading(context, replyKind, databaseName, reply);

  float found = 0;
  switch (replyKind) {
    case ReplyKind::DatabaseList:
      found = 1;
      AddDatabaseList(context, reply);
      break;
    case ReplyKind::SubjectsWithListTrailer:
    case ReplyKind::Subjects:
      found = ScanSubjectDatabase(context, request, DatabaseFileName(context), ScanKind::SubjectList, number, reply);
      break;
    case ReplyKind::Entry:
      found = ScanSubjectDatabase(context, request, DatabaseFileName(context), ScanKind::EntrySearch, number, reply);
      break;
  }
  if (found == 0) ReplaceWithNotice(reply, NotFoundNotice(context, request, databaseName, kind, number));

  const char* trailer = replyKind == ReplyKind::SubjectsWithListTrailer ? kSubjectListTrailer : kServerTrailerFile;
  AddTrailer(context, request, context.Setup.ServerDir + trailer, reply);

  // Two empty lines before the header; the signature follows the trailer
  // directly. The hold file is never used.
  std::string message = std::string(kCRLF) + kCRLF + reply.Text;
  AppendGuardedLines(message, writer.Signature);
  message += std::string(kMessageEnd) + kCRLF;
  WriteAssembledReply(writer, message);
  return {kResultOk};
}

}  // namespace orvatrix
