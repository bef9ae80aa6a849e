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
bool LocateDatabase(const RunState& state, FileRequestCall& call) {
  const std::string wanted = ToUpperAscii(call.DatabaseName);
  for (int k = 1; k < state.DatabaseEnd; ++k) {
    if (ToUpperAscii(state.Databases[k].Name) == wanted) {
      call.Directory = ToUpperAscii(state.Databases[k].Path);
      call.DatabaseNumber = k;
      return true;
    }
  }
  return false;
}

// The RequestTrailer is created empty when missing; its length and the prepared
// Signature's make the TrailerAllowance.
void MeasureTrailer(RunState& state, FileRequestCall& call) {
  call.RequestTrailer = state.Setup.ServerDir + "REQ" + BareNumberText(call.DatabaseNumber) + ".TRL";
  CreateIfMissing(state.TheDoor, call.RequestTrailer);
  call.Counter.TrailerAllowance =
      ToSingle(static_cast<double>(FileLength(state.TheDoor, call.RequestTrailer)) + static_cast<double>(state.Signature.size()));
}

bool OpensRequestedFile(Door& door, FileRequestCall& call) {
  if (!IsRequestableName(call.NameInside) || !IsOrdinaryFile(door, call.Path)) return false;
  try {
    call.File.OpenOrdinary(door, call.Path);
  } catch (const RunError&) {
    return false;
  }
  return true;
}

}  // namespace

bool PassesFileChecks(RunState& state, FileRequestCall& call) {
  if (call.Information) {
    call.Directory = state.Setup.ServerDir;
    call.DatabaseNumber = 0;
  } else if (!LocateDatabase(state, call)) {
    call.Reason = ReasonCode::DIR;
    return false;
  }

  MeasureTrailer(state, call);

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
  if (!OpensRequestedFile(state.TheDoor, call)) return false;

  const float length = ToSingle(static_cast<double>(call.File.LengthAtOpen()));
  if (length > state.Request.SizeLimit) {
    call.Reason = ReasonCode::B;
    call.SizeText = " < " + BareNumberText(length / 1000.0f) + " K >";
    return false;
  }
  call.Counter.EstimatedParts = EstimatedParts(length, call.Counter.TrailerAllowance, state.Request.PartSize);

  if (const std::optional<std::string> entry = MatchedRejectEntry(state, call.FileName)) {
    call.MatchedEntry = *entry;
    call.Reason = ReasonCode::RJ;
    return false;
  }
  return true;
}

std::string WriteRejection(RunState& state, FileRequestCall& call) {
  call.File.Close();
  std::string result;
  const std::string fileName = call.Information ? "" : call.FileName;
  const std::string requested = call.DatabaseName + " " + fileName;
  WriteReplyLine(state, "Rejected > " + requested);
  WriteReplyLine(state, "Sorry, we were unable to process your request because");
  WriteReplyLine(state, "The file you requested, " + requested + call.SizeText);
  switch (call.Reason) {
    case ReasonCode::DIR:
      WriteReplyLine(state, "is not in a valid directory send  Subject W for the current databases");
      result = "Invalid directory ";
      break;
    case ReasonCode::W:
      WriteReplyLine(state, "Contains wildcards, which may only be used in Database/Directory searches");
      result = "Contains wildcards";
      break;
    case ReasonCode::B:
      WriteReplyLine(state, "Is over the size limit of " + NumberText(state.Request.SizeLimit) + " set by " +
                                state.Setup.BbsCall);
      result = "File too large ";
      break;
    case ReasonCode::RJ:
      WriteReplyLine(state, "is " + call.MatchedEntry + " & has been made unvavailable for REQFIL request.");
      result = "Wrong type file ";
      break;
    case ReasonCode::SevenPlusEmpty:
    case ReasonCode::SevenPlusParts:
    case ReasonCode::SevenPlusBbsCommand:
      WriteReplyLine(state, SevenPlusRefusalLine(state, call.Reason));
      result = SevenPlusRefusalOutcome(call.Reason);
      break;
    case ReasonCode::None:
      WriteReplyLine(state, call.Information ? "Has not been provided by the sysop at this time"
                                             : "Is not available, did you request it properly ?");
      result = "File not found ";
      break;
  }
  EndReply(state);
  return result;
}

}  // namespace orvatrix
