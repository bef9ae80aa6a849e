// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/database/SubjectNotices.h"

#include "text/DateTimeText.h"

namespace orvatrix {

namespace {

// The apology line is for a name of at least two characters.
void AddApology(std::string& notice, const std::string& senderName) {
  if (senderName.size() > 1) notice += "Sorry, " + senderName + kCRLF;
}

}  // namespace

std::string NotFoundNotice(const RunContext& context, const Request& request, const std::string& databaseName,
                           const std::string& kind, const std::string& number) {
  std::string notice = request.ReplyHeader + kCRLF;
  notice += "None found > " + databaseName + " " + request.Subject + kCRLF;
  AddApology(notice, request.SenderName);
  notice += "A search of the " + databaseName + " Listings at " + context.Setup.BbsCall +
            OnDateAtTimeText(context.TheDoor.Now()) + kCRLF;
  // The blank after the number and the one before the brace both stand, so an
  // empty number leaves three blanks.
  notice += "for { " + kind + " " + number + " " + " } found no data matching your criteria" + kCRLF;
  notice += kCRLF;
  return notice;
}

std::string TooLargeNotice(const RunContext& context, const Request& request) {
  std::string notice = request.ReplyHeader + kCRLF;
  notice += "File too large > " + request.Subject + kCRLF;
  AddApology(notice, request.SenderName);
  notice += std::string("The file you have requested is too large for packet messages based") + kCRLF;
  notice += "on your Hierarchial address as determined by the sysop at " + context.Setup.BbsCall + kCRLF;
  notice += kCRLF;
  return notice;
}

}  // namespace orvatrix
