// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlusDelivery.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/RunError.h"
#include "reply/ReplyWriter.h"
#include "services/files/FileDelivery.h"
#include "services/files/FileLineSender.h"
#include "services/files/FileValidation.h"
#include "services/files/TextCarriage.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

// The look at a file's bytes reads this much at a time; a multiple of the bytes
// of a code line.
constexpr size_t kLookBlock = kSevenPlusLineBytes * 4096;

// Characters a message counts for a part of `lines` code lines.
float PartCount(uint32_t lines) {
  return static_cast<float>((static_cast<size_t>(lines) + 2) * kSevenPlusLineLength);
}

// Whether any code line of the file, the last one filled up with zero bytes,
// would begin with a BBS command.
bool HasBbsCommandLine(BlockReader& file) {
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kLookBlock);
  for (;;) {
    const size_t got = ReadFully(file, block.get(), kLookBlock);
    if (got == 0) return false;
    std::memset(block.get() + got, 0, (kLookBlock - got) % kSevenPlusLineBytes);
    for (size_t at = 0; at < got; at += kSevenPlusLineBytes) {
      if (SevenPlusCodeLineIsBbsCommand(reinterpret_cast<const unsigned char*>(block.get() + at))) return true;
    }
    if (got < kLookBlock) return false;
  }
}

void SendSevenPlusParts(const Request& request, ReplyWriter& writer, BlockReader& file, const SevenPlusFile& sevenPlus,
                        FileReplyCounter& counter, std::string_view subjectTail, size_t subjectWidth) {
  const SevenPlusLayout& layout = sevenPlus.Layout;
  WriteReplyLine(writer, SevenPlusNoticeLine(layout.Parts));
  SevenPlusPartWriter parts(sevenPlus);
  for (uint32_t part = 1; part <= layout.Parts; ++part) {
    if (part > 1) {
      counter.PartNumber = static_cast<float>(part);
      WriteContinuationBlock(request, writer, kFileRequestContinuation, counter.PartNumber, subjectTail, subjectWidth);
    }
    parts.Write(writer, file, part);
  }
  counter.RunningSize = 0;
}

}  // namespace

ReasonCode ChooseSevenPlus(const RunContext& context, const Request& request, const FileReplyForm& form,
                           const FileReplyCounter& counter, std::optional<SevenPlusFile>& sevenPlus) {
  BlockReader& file = form.File;
  file.OpenOrdinary(context.TheDoor, form.Path, false);
  if (file.LengthAtOpen() == 0) return ReasonCode::SevenPlusEmpty;
  const std::optional<SevenPlusLayout> layout =
      FitSevenPlusLayout(file.LengthAtOpen(), SevenPlusFitFor(request, counter.TrailerAllowance));
  if (!layout) return ReasonCode::SevenPlusParts;
  if (HasBbsCommandLine(file)) return ReasonCode::SevenPlusBbsCommand;
  file.Seek(0);
  sevenPlus = SevenPlusFile{SevenPlusDosName(form.FileName), DosDateWord(file.ModifiedLocalTime()), *layout};
  return ReasonCode::None;
}

namespace {

// The subject line and the greeting, the counter at the start of a reply.
void WriteAcceptedStart(const Request& request, ReplyWriter& writer, const std::string& subjectLine,
                        FileReplyCounter& counter) {
  WriteReplyLine(writer, subjectLine);
  counter.PartNumber = 1;
  counter.RunningSize = GreetingCount(request);
  WriteGreetingIfDue(request, writer);
}

}  // namespace

SevenPlusPartWriter::SevenPlusPartWriter(const SevenPlusFile& sevenPlus)
    : sevenPlus_(sevenPlus),
      bytes_(static_cast<size_t>(sevenPlus.Layout.LinesPerPart) * kSevenPlusLineBytes, '\0') {}

void SevenPlusPartWriter::Write(ReplyWriter& writer, BlockReader& file, uint32_t part) {
  const SevenPlusLayout& layout = sevenPlus_.Layout;
  const uint32_t lines = layout.LinesInPart(part);
  const size_t wanted = static_cast<size_t>(layout.PartBytes(part));
  file.Seek(layout.PartOffset(part));
  if (ReadFully(file, bytes_.data(), wanted) != wanted) {
    throw RunError(kInputPastEndOfFile, "the file sent as 7plus ended before its length at open");
  }
  std::memset(bytes_.data() + wanted, 0, static_cast<size_t>(lines) * kSevenPlusLineBytes - wanted);
  out_ = SevenPlusHeaderLine(sevenPlus_, part) + kCRLF;
  const size_t codeStart = out_.size();
  out_.resize(codeStart + static_cast<size_t>(lines) * kSevenPlusWrittenLine);
  EncodeSevenPlusCodeLines(reinterpret_cast<const unsigned char*>(bytes_.data()), lines, 0, out_.data() + codeStart);
  out_ += SevenPlusFooterLine(sevenPlus_, part) + kCRLF;
  // No line of a part needs the guard: header and footer begin with a blank,
  // and a file with a code line that the BBS would take for a command is
  // refused before anything is sent.
  writer.Destination.Write(out_);
}

std::string SevenPlusNoticeLine(uint32_t parts) {
  return "This file comes as 7plus in " + std::to_string(parts) + (parts == 1 ? " part" : " parts") +
         ": you need a 7plus decoder to rebuild it";
}

size_t ReadFully(BlockReader& file, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t more = file.Read(into + got, size - got);
    if (more == 0) break;
    got += more;
  }
  return got;
}

SevenPlusFit SevenPlusFitFor(const Request& request, float trailerAllowance) {
  return {request.PartSize, GreetingCount(request), trailerAllowance};
}

std::optional<SevenPlusLayout> FitSevenPlusLayout(uint64_t size, const SevenPlusFit& fit) {
  if (size == 0) return std::nullopt;
  const uint64_t lines = (size + kSevenPlusLineBytes - 1) / kSevenPlusLineBytes;
  for (uint32_t perPart = static_cast<uint32_t>(std::min<uint64_t>(kSevenPlusMostLinesPerPart, lines)); perPart > 0;
       --perPart) {
    const std::optional<SevenPlusLayout> layout = SevenPlusLayoutFor(size, perPart);
    // Fewer lines a part only make more parts.
    if (!layout) return std::nullopt;
    const uint32_t parts = layout->Parts;
    const float firstExtra = fit.Greeting + static_cast<float>(SevenPlusNoticeLine(parts).size());
    const float lastCount = PartCount(layout->LinesInPart(parts)) + fit.TrailerAllowance;
    // The first message is the fullest but for the last, which may be short.
    const bool fits = parts == 1 ? firstExtra + lastCount <= fit.PartSize
                                 : firstExtra + PartCount(perPart) <= fit.PartSize && lastCount <= fit.PartSize;
    if (fits) return layout;
  }
  return std::nullopt;
}

ReasonCode SendFileReply(const RunContext& context, const Request& request, ReplyWriter& writer,
                         const FileReplyForm& form, FileReplyCounter& counter) {
  AppendFile& reply = writer.Destination;
  const uint64_t replyStart = reply.Taken();
  const FileReplyCounter before = counter;
  WriteAcceptedStart(request, writer, form.SubjectLine, counter);
  if (form.AlwaysText) {
    SendFileLines(request, writer, form.File, counter, form.SubjectTail, form.SubjectWidth);
    return ReasonCode::None;
  }
  FileCarriageCheck carriage(form.File.LengthAtOpen());
  SendFileLines(request, writer, form.File, counter, form.SubjectTail, form.SubjectWidth, kSendBlockSize, &carriage);
  if (!carriage.CannotCarryAsText()) return ReasonCode::None;

  reply.CutBackTo(replyStart);
  counter = before;
  std::optional<SevenPlusFile> sevenPlus;
  const ReasonCode refusal = ChooseSevenPlus(context, request, form, counter, sevenPlus);
  if (refusal != ReasonCode::None) return refusal;
  WriteAcceptedStart(request, writer, form.SubjectLine, counter);
  SendSevenPlusParts(request, writer, form.File, *sevenPlus, counter, form.SubjectTail, form.SubjectWidth);
  return ReasonCode::None;
}

std::string SevenPlusRefusalLine(const Request& request, ReasonCode reason) {
  switch (reason) {
    case ReasonCode::SevenPlusEmpty:
      return "Is empty, and 7plus cannot carry an empty file";
    case ReasonCode::SevenPlusParts:
      return "Would take more than 255 7plus parts at the part size of " + NumberText(request.PartSize);
    default:
      return "Cannot be carried by the BBS: a line of its 7plus parts would read as a BBS command";
  }
}

const char* SevenPlusRefusalOutcome(ReasonCode reason) {
  return reason == ReasonCode::SevenPlusParts ? "File too large " : "Wrong type file ";
}

void WriteSevenPlusRefusal(const RunContext& context, const Request& request, ReplyWriter& writer,
                           const std::string& databaseName, const std::string& fileName, ReasonCode reason) {
  FileRequestCall refused;
  refused.DatabaseName = databaseName;
  refused.FileName = fileName;
  refused.Reason = reason;
  WriteRejection(context, request, writer, refused);
}

}  // namespace orvatrix
