// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RequestReader.h"

#include <algorithm>

#include "intake/SenderCheck.h"
#include "text/AsciiText.h"

namespace orvatrix {

namespace {

bool IsAboveBlank(char c) { return static_cast<unsigned char>(c) > 32; }

// A line that ends the blank lines after the subject: after its leading blanks it
// is not empty and begins with a character above 32.
bool IsContentLine(const std::string& line) {
  const std::string_view rest = TrimLeadingBlanks(line);
  return !rest.empty() && IsAboveBlank(rest.front());
}

// The body after the first body line, up to and without the end line: as much
// of it as a request keeps, the rest passed over.
void ReadBody(LineReader& file, Request& request) {
  request.BodyLines.clear();
  request.HasEndLine = IsEndOfMessageLine(request.FirstBodyLine);
  size_t kept = 0;
  std::string line;
  while (!request.HasEndLine && !file.AtEnd()) {
    file.ReadLine(line, kRequestLineLimit);
    if (IsEndOfMessageLine(line)) {
      request.HasEndLine = true;
    } else if (kept + line.size() <= kMostBodyBytes) {
      kept += line.size();
      request.BodyLines.push_back(line);
    }
  }
}

}  // namespace

bool HeaderCall(const std::string& line, std::string& call) {
  const size_t angle = line.find('<');
  if (angle == std::string::npos) return false;
  const size_t start = angle + 2;
  if (start >= line.size()) return false;
  const size_t blank = line.find(' ', start);
  if (blank == std::string::npos || blank == start) return false;
  call = line.substr(start, blank - start);
  return true;
}

std::string HomeAddress(const std::string& routingLine) {
  const size_t at = routingLine.find('@');
  if (at == std::string::npos) return "";
  const size_t blank = routingLine.find(' ', at + 1);
  std::string_view address = std::string_view(routingLine).substr(at + 1, blank == std::string::npos
                                                                              ? std::string::npos
                                                                              : blank - at - 1);
  if (!address.empty() && address.front() == ':') address.remove_prefix(1);
  while (!address.empty() && !IsAboveBlank(address.back())) address.remove_suffix(1);
  return std::string(address);
}

namespace {

// Goes through the subject, with one blank appended, as its words are split:
// a character other than a blank goes into the current word (upper-cased), and
// a blank finishes the word when it is not empty and begins with a character
// above 32 (otherwise it is passed over and the word goes on). `finished` is
// told each finished word, its digits and the position of the blank after it
// (the subject's length for the appended one), and stops the walk by returning
// false. Gives the word that the walk was still in when it ended, unfinished
// ("" when none).
template <typename Finished>
std::string WalkSubjectWords(const std::string& subject, Finished finished) {
  std::string word;
  std::string digits;
  for (size_t at = 0; at <= subject.size(); ++at) {
    const char c = at < subject.size() ? UpperAscii(subject[at]) : ' ';
    if (c != ' ') {
      word += c;
      if (c >= '0' && c <= '9') digits += c;
      continue;
    }
    if (word.empty() || !IsAboveBlank(word.front())) continue;
    if (!finished(word, digits, at)) return "";
    word.clear();
    digits.clear();
  }
  return word;
}

}  // namespace

void SplitSubjectWords(const std::string& subject, std::array<std::string, 7>& words, std::string& number) {
  for (std::string& word : words) word.clear();
  number.clear();
  size_t current = 0;
  const std::string unfinished =
      WalkSubjectWords(subject, [&](const std::string& word, const std::string& digits, size_t) {
        words[current] = word;
        if (!digits.empty()) number = digits;
        return ++current < words.size();
      });
  // A word that begins with a control character is never finished,
  // and stays as far as it got.
  if (current < words.size()) words[current] = unfinished;
}

std::string SubjectAfterWords(const std::string& subject, size_t count) {
  if (count == 0) return subject;
  size_t end = subject.size();
  size_t seen = 0;
  WalkSubjectWords(subject, [&](const std::string&, const std::string&, size_t blank) {
    if (++seen < count) return true;
    end = blank;
    return false;
  });
  return seen < count ? std::string() : subject.substr(std::min(end + 1, subject.size()));
}

bool ReadNextRequest(const RunContext& context, LineReader& file, Request& request) {
  std::string line;
  std::string call;
  for (;;) {
    if (file.AtEnd()) return false;
    file.ReadLine(line, kRequestLineLimit);
    if (HeaderCall(line, call)) break;
  }

  request.Sender = call;
  request.ReturnAddress = call;
  CheckSender(context.TheDoor, request.ReturnAddress, request.SenderName);

  file.ReadLine(line, kRequestLineLimit);
  request.Subject = ToUpperAscii(line);

  std::string last;
  do {
    file.ReadLine(last, kRequestLineLimit);
  } while (!IsContentLine(last) && !file.AtEnd());

  if (last.find('@') == std::string::npos) {
    request.FirstBodyLine = last;
  } else {
    request.FirstBodyLine.clear();
    std::string next;
    while (!file.AtEnd()) {
      file.ReadLine(next, kRequestLineLimit);
      if (IsEndOfMessageLine(next) || next.find("R:") == std::string::npos) {
        request.FirstBodyLine = std::move(next);
        break;
      }
      last = std::move(next);
    }
    // A routing line whose "@" is followed by a blank names no home BBS; the
    // reply then goes to the bare call, which the BBS can deliver.
    const std::string home = HomeAddress(last);
    if (!home.empty()) request.ReturnAddress += "@" + home;
  }

  ReadBody(file, request);
  request.ReplyHeader = "SP " + request.ReturnAddress + " < " + context.Setup.ReplyFrom;
  SplitSubjectWords(request.Subject, request.Words, request.Number);
  return true;
}

}  // namespace orvatrix
