// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/LetteredSeries.h"

#include "platform/BlockReader.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "reply/ReplyWriter.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileReplyCounter.h"
#include "services/files/SafeFileName.h"
#include "services/files/SevenPlusDelivery.h"

namespace orvatrix {

namespace {

// Subjects of follow-on replies, and their continuation subjects, are cut to this.
constexpr size_t kFollowOnSubjectWidth = 32;
constexpr const char* kFortyBlanks = "                                        ";

// The request's subject with its last character moved on by k codes.
std::string FollowOnStatusLine(const Request& request, int k) {
  std::string subject = request.Subject;
  if (!subject.empty()) {
    subject.back() = static_cast<char>(static_cast<unsigned char>(subject.back()) + k);
  }
  return "SRV:> Automatic batch operation for " + request.Sender + " " + subject + kFortyBlanks;
}

}  // namespace

bool StartsLetteredSeries(const Request& request, const std::string& fileName, bool information) {
  if (information || request.Subject.empty() || request.Subject == "BATCH") return false;
  return fileName.find('.') != std::string::npos && (fileName.back() == 'A' || fileName.back() == 'a');
}

std::string FollowOnName(const std::string& fileName, int k) {
  return fileName.substr(0, fileName.size() - 1) + static_cast<char>('A' + k);
}

void SendFollowOnFiles(const RunContext& context, const Request& request, ReplyWriter& writer, FileRequestCall& call) {
  FileReplyCounter& counter = call.Counter;
  for (int k = 1; k <= kMaxFollowOnFiles; ++k) {
    counter.RunningSize = 0;
    counter.PartNumber = 1;
    const std::string fileName = FollowOnName(call.FileName, k);
    const std::string nameInside = FollowOnName(call.NameInside, k);
    const std::string path = PathInsideDirectory(call.Directory, nameInside);
    if (!IsRequestableName(nameInside) || !IsOrdinaryFile(context.TheDoor, path)) return;

    BlockReader file;
    file.OpenOrdinary(context.TheDoor, path);
    counter.EstimatedParts =
        EstimatedParts(static_cast<double>(file.LengthAtOpen()), counter.TrailerAllowance, request.PartSize);

    OpenReplyDestination(request, writer, true);
    const std::string tail = call.DatabaseName + " " + fileName;
    WriteReplyLine(writer, request.ReplyHeader);
    const ReasonCode refusal = SendFileReply(
        context, request, writer,
        {file, path, fileName, ("Accepted > " + tail).substr(0, kFollowOnSubjectWidth), tail, kFollowOnSubjectWidth},
        counter);
    if (refusal != ReasonCode::None) {
      WriteSevenPlusRefusal(context, request, writer, call.DatabaseName, fileName, refusal);
      continue;
    }
    // Shown once the file is known to go: a file that 7plus refuses shows none.
    ShowOnStatusRow(context.TheDoor.TheConsole(), FollowOnStatusLine(request, k));
    file.Close();
    CopyTrailerLines(writer, call.RequestTrailer);
    EndReply(writer, false);
  }
}

}  // namespace orvatrix
