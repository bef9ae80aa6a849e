// SPDX-License-Identifier: GPL-3.0-or-later
// The reply writer: where replies go, the line layout of a reply message, and the
// ContinuationBlock that cuts a long reply into numbered messages. Every line
// written ends with CR LF; replies are only ever appended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "state/MessageTexts.h"
#include "state/Request.h"

namespace orvatrix {

// What a reply is written through: the destination it goes to, and the
// Signature that ends it. The output file stays open from one reply to the next
// until the requests are served (only this run writes it meanwhile); a hold
// file only while a reply is written.
struct ReplyWriter {
  ReplyWriter(Door& door, const std::string& outputFile) : TheDoor(door), OutputFile(outputFile) {}

  Door& TheDoor;
  // The run's output file, by the name the run context gives it.
  const std::string& OutputFile;
  AppendFile Destination;
  // The Signature of the reply being written; the run driver sets it back to
  // the banner after each request.
  std::string Signature = kBanner;
};

// The texts of a ContinuationBlock; each service has its own.
struct ContinuationTexts {
  const char* ContinuedIn;
  const char* PartLabel;
  const char* Separator;
  const char* ContinuedFrom;
};

// The greeting test of the services: the name sorts after a text of two blanks.
bool GreetingIsDue(const std::string& senderName);

// The hold file for a part size: the part size as number text without its blank,
// then ".OUT".
std::string HoldFileName(float partSize);

// The name of the destination: the hold file when `honourHold` and the requester
// is held, else the output file.
std::string ReplyDestinationName(const Request& request, const ReplyWriter& writer, bool honourHold);

// Opens the destination for appending; the output file kept open since the
// last reply serves as it stands.
void OpenReplyDestination(const Request& request, ReplyWriter& writer, bool honourHold);

// Writes Request.ReplyHeader and then the subject line.
void BeginReply(const Request& request, ReplyWriter& writer, std::string_view subjectLine);

// Writes a line and CR LF; a text of several lines separated by CR LF (the
// Signature) is written line by line. Every line is guarded.
void WriteReplyLine(ReplyWriter& writer, std::string_view text);

// The lines of a ContinuationBlock that a call writes: all seven; the three
// that end the current message (its empty line, the continued-in line and
// "/EX"); or the four that start the next (its header, subject and
// continued-from lines and the empty line). A reply that carries chosen
// messages of a longer one writes a half alone where it leaves a message out.
enum class ContinuationLines { All, EndOfMessage, StartOfMessage };

// Ends the current message and starts message `partNumber` with its header,
// subject line (part label, number, separator and tail, cut to `subjectWidth`
// characters) and the continued-from line; or writes one half of that.
void WriteContinuationBlock(const Request& request, ReplyWriter& writer, const ContinuationTexts& texts,
                            float partNumber, std::string_view subjectTail,
                            size_t subjectWidth = std::string_view::npos,
                            ContinuationLines lines = ContinuationLines::All);

// The continuation blocks of one reply, one after another, as
// WriteContinuationBlock writes each. A block differs from the one before only
// in the digits of its two numbers while their widths stay: it is assembled in
// full once for each pair of widths, with where the digits stand, and then
// copied with the digits filled in. Digits never change how a line is guarded
// or cut, so the copy is the block assembled in full.
class ContinuationBlockWriter {
 public:
  ContinuationBlockWriter(const Request& request, const ContinuationTexts& texts, std::string_view subjectTail,
                          size_t subjectWidth = std::string_view::npos);
  void Write(ReplyWriter& writer, float partNumber);

 private:
  // The block with these texts of the part number and of the one before.
  void Assemble(std::string& into, std::string_view number, std::string_view previous);
  // The template for number texts of these widths (a blank and digits).
  void MakeTemplate(size_t numberWidth, size_t previousWidth);

  const ContinuationTexts& texts_;
  std::string subjectTail_;
  size_t subjectWidth_;
  std::string guardedHeader_;
  std::string block_;
  std::string line_;
  // The texts of the part number and the one before, room kept from block to block.
  std::string number_;
  std::string previous_;
  std::string template_;
  size_t templateNumberWidth_ = 0;
  size_t templatePreviousWidth_ = 0;
  // Where each digit goes: the position in the block and which digit of its
  // number text.
  struct DigitPlace {
    size_t At;
    size_t Digit;
  };
  std::vector<DigitPlace> numberDigits_;
  std::vector<DigitPlace> previousDigits_;
};

// Copies the lines of a trailer file into the reply; a missing file is created
// empty and adds nothing.
void CopyTrailerLines(ReplyWriter& writer, const std::string& fileName);

// Writes the empty line before the signature (unless told not to), the
// Signature, an empty line and "/EX", and writes all of the reply out: the
// output file stays open for the next reply, a hold file is closed.
void EndReply(ReplyWriter& writer, bool emptyLineBeforeSignature = true);

// Writes all of the reply out as EndReply does, adding no line of its own: for
// a reply whose last message the end half of a ContinuationBlock ended.
void FinishReply(ReplyWriter& writer);

// Drops what the destination has taken of the reply being written and closes
// it: an unfinished reply is no message the BBS can import. The replies written
// before stay. Failures are ignored; the caller is handling one already.
void AbandonReply(ReplyWriter& writer);

// Appends a reply assembled in memory (lines ended by CR LF, "/EX" included) to
// the output file, never the hold file, and writes it out as EndReply does: the
// file holds all of the reply or none of it.
void WriteAssembledReply(ReplyWriter& writer, std::string_view reply);

// Writes a line that comes from a file (sent file, trailer, advice, index or
// database line): guarded, then CR LF.
void WriteBodyLine(ReplyWriter& writer, std::string_view line);

// Appends a guarded line and CR LF to a reply assembled in memory.
void AppendBodyLine(std::string& reply, std::string_view line);

// Appends a text of lines separated by CR LF (a notice, the Signature), each
// line guarded and ended by CR LF; a final CR LF of the text ends its last line.
void AppendGuardedLines(std::string& reply, std::string_view text);

}  // namespace orvatrix
