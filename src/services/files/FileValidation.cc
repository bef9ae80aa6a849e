// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileValidation.h"

#include "platform/DosWildcard.h"
#include "platform/FileSystem.h"
#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/RejectList.h"
#include "services/files/SafeFileName.h"
#include "services/files/SevenPlusDelivery.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// Where the database of that name, case aside, keeps its files: the first such
// entry in configured order. False when no entry has the name.
bool LocateDatabase(const RunContext& context, FileRequestCall& call) {
  const std::string wanted = ToUpperAscii(call.DatabaseName);
  for (int k = 1; k < context.DatabaseEnd; ++k) {
    if (ToUpperAscii(context.Databases[k].Name) == wanted) {
      call.Directory = ToUpperAscii(context.Databases[k].Path);
      call.DatabaseNumber = k;
      return true;
    }
  }
  return false;
}

// The RequestTrailer is created empty when missing; its length and the prepared
// Signature's make the TrailerAllowance.
void MeasureTrailer(const RunContext& context, ReplyWriter& writer, FileRequestCall& call) {
  call.RequestTrailer = context.Setup.ServerDir + "REQ" + BareNumberText(call.DatabaseNumber) + ".TRL";
  CreateIfMissing(context.TheDoor, call.RequestTrailer);
  call.Counter.TrailerAllowance = ToSingle(static_cast<double>(FileLength(context.TheDoor, call.RequestTrailer)) +
                                           static_cast<double>(writer.Signature.size()));
}

bool OpensRequestedFile(Door& door, FileRequestCall& call) {
  if (!IsRequestableName(call.NameInside) || !IsOrdinaryFile(door, call.Path)) return false;
  try {
    call.File.OpenOrdinary(door, call.Path);
  } catch (const RunError& failure) {
    call.Unreadable = failure.Number() == kPermissionDenied || failure.Number() == kPathFileAccessError;
    return false;
  }
  return true;
}

}  // namespace

bool WithinSizeLimit(const Request& request, uint64_t bytes) {
  return ToSingle(static_cast<double>(bytes)) <= request.SizeLimit;
}

bool PassesSizeLimit(const Request& request, FileRequestCall& call, uint64_t bytes) {
  if (WithinSizeLimit(request, bytes)) return true;
  call.Reason = ReasonCode::B;
  call.SizeText = " < " + BareNumberText(ToSingle(static_cast<double>(bytes)) / 1000.0f) + " K >";
  return false;
}

bool PassesFileChecks(const RunContext& context, const Request& request, ReplyWriter& writer, FileRequestCall& call) {
  if (call.Information) {
    call.Directory = context.Setup.ServerDir;
    call.DatabaseNumber = 0;
  } else if (!LocateDatabase(context, call)) {
    call.Reason = ReasonCode::DIR;
    return false;
  }

  MeasureTrailer(context, writer, call);

  if (call.Information) {
    // The server's own files are named by prefixing the server directory.
    call.NameInside = call.FileName;
    call.Path = call.Directory + call.FileName;
  } else {
    call.NameInside = NameInsideDirectory(call.FileName);
    call.Path = PathInsideDirectory(call.Directory, call.NameInside);
  }

  if (HasWildcard(call.Path)) {
    call.Reason = ReasonCode::W;
    return false;
  }
  if (!OpensRequestedFile(context.TheDoor, call)) return false;

  const float length = ToSingle(static_cast<double>(call.File.LengthAtOpen()));
  if (!call.Mends() && !PassesSizeLimit(request, call, call.File.LengthAtOpen())) return false;
  call.Counter.EstimatedParts = EstimatedParts(length, call.Counter.TrailerAllowance, request.PartSize);

  if (const std::optional<std::string> entry = MatchedRejectEntry(context, call.FileName)) {
    call.MatchedEntry = *entry;
    call.Reason = ReasonCode::RJ;
    return false;
  }
  return true;
}

std::string WriteRejectionAnew(const RunContext& context, const Request& request, ReplyWriter& writer,
                                FileRequestCall& call) {
  writer.Destination.CutBackTo(call.ReplyStart);
  WriteReplyLine(writer, request.ReplyHeader);
  return WriteRejection(context, request, writer, call);
}

std::string WriteRejection(const RunContext& context, const Request& request, ReplyWriter& writer,
                           FileRequestCall& call) {
  call.File.Close();
  std::string result;
  const std::string fileName = call.Information ? "" : call.FileName;
  const std::string requested = call.DatabaseName + " " + fileName;
  WriteReplyLine(writer, "Rejected > " + requested);
  WriteReplyLine(writer, "Sorry, we were unable to process your request because");
  WriteReplyLine(writer, "The file you requested, " + requested + call.SizeText);
  switch (call.Reason) {
    case ReasonCode::DIR:
      WriteReplyLine(writer, "is not in a valid directory send  Subject W for the current databases");
      result = "Invalid directory ";
      break;
    case ReasonCode::W:
      WriteReplyLine(writer, "Contains wildcards, which may only be used in Database/Directory searches");
      result = "Contains wildcards";
      break;
    case ReasonCode::B:
      WriteReplyLine(writer,
                     "Is over the size limit of " + NumberText(request.SizeLimit) + " set by " + context.Setup.BbsCall);
      result = "File too large ";
      break;
    case ReasonCode::RJ:
      WriteReplyLine(writer, "is " + call.MatchedEntry + " & has been made unvavailable for REQFIL request.");
      result = "Wrong type file ";
      break;
    case ReasonCode::SevenPlusEmpty:
    case ReasonCode::SevenPlusParts:
    case ReasonCode::SevenPlusBbsCommand:
      WriteReplyLine(writer, SevenPlusRefusalLine(request, call.Reason));
      result = SevenPlusRefusalOutcome(call.Reason);
      break;
    case ReasonCode::Mending:
      for (const std::string& line : call.MendingLines) WriteReplyLine(writer, line);
      result = call.MendingOutcome;
      break;
    case ReasonCode::None:
      WriteReplyLine(writer, call.Information ? "Has not been provided by the sysop at this time"
                                              : "Is not available, did you request it properly ?");
      result = call.Unreadable ? kUnreadableOutcome : "File not found ";
      break;
  }
  EndReply(writer);
  return result;
}

}  // namespace orvatrix
