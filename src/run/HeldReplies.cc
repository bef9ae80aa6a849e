// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/HeldReplies.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/DosPath.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "reply/ReplyWriter.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr std::string_view kHoldExtension = ".OUT";

// The address a send line "SP ADDRESS < FROM" sends to.
std::string SendLineAddress(std::string_view line) {
  const std::string_view words = TrimLeadingBlanks(line);
  const size_t blank = words.find(' ');
  if (blank == std::string_view::npos) return "";
  const std::string_view rest = TrimLeadingBlanks(words.substr(blank));
  return std::string(rest.substr(0, rest.find(" <")));
}

}  // namespace

bool IsHoldFileName(const std::string& name) {
  const std::string upper = ToUpperAscii(name);
  if (upper.size() <= kHoldExtension.size() || !upper.ends_with(kHoldExtension)) return false;
  const float partSize = ToSingle(NumberValue(std::string_view(upper).substr(0, upper.size() - kHoldExtension.size())));
  // The reply writer names a hold file by a part size of at least 1.
  return partSize >= 1 && HoldFileName(partSize) == upper;
}

std::vector<std::string> HoldFiles(Door& door, const std::string& outputFile) {
  std::vector<std::string> files;
  for (const std::string& name : ListMatchingFiles(door, "*.OUT")) {
    if (IsHoldFileName(name) && ToUpperAscii(name) != ToUpperAscii(outputFile)) files.push_back(name);
  }
  return files;
}

HeldMessages ReadHeldMessages(Door& door, const std::string& name) {
  HeldMessages held;
  struct stat info {};
  if (StatDosName(door, name, info)) {
    held.Bytes = static_cast<uint64_t>(info.st_size);
    held.LastWritten = door.LocalTimeOf(info.st_mtime);
  }
  LineReader file(door, name);
  std::string line;
  std::string address;
  bool atStart = true;
  while (!file.AtEnd()) {
    file.ReadLine(line, 512);
    if (atStart) address = SendLineAddress(line);
    atStart = IsEndOfMessageLine(line);
    if (!atStart) continue;
    ++held.Messages;
    const auto known = std::find_if(held.Addressees.begin(), held.Addressees.end(),
                                    [&](const auto& addressee) { return addressee.first == address; });
    if (known == held.Addressees.end()) {
      held.Addressees.emplace_back(address, 1);
    } else {
      ++known->second;
    }
  }
  return held;
}

std::string MessagesText(const HeldMessages& held, size_t shown) {
  std::string text = std::to_string(held.Messages) + (held.Messages == 1 ? " message" : " messages");
  if (held.Addressees.empty()) return text;
  text += " to ";
  for (size_t i = 0; i < held.Addressees.size() && i < shown; ++i) {
    const auto& [address, count] = held.Addressees[i];
    text += (i == 0 ? "" : ", ") + (address.empty() ? std::string("no one") : address);
    if (count > 1) text += " (" + std::to_string(count) + ")";
  }
  if (held.Addressees.size() > shown) {
    const size_t others = held.Addressees.size() - shown;
    text += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  }
  return text;
}

}  // namespace orvatrix
