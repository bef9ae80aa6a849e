// SPDX-License-Identifier: GPL-3.0-or-later
// The messages a scratch LinFBB has stored, read back from its files: the message
// directory data/dirmes.sys and the texts mail/mail<last digit>/m_<number>.mes.
//
// dirmes.sys on LinFBB 7.0.11 (amd64) is a first record followed by one record of
// 222 bytes per message. The offsets below were found by importing messages whose
// fields were known and full length (6-character calls, a 31-character route, a
// 60-character subject); texts are ended by a NUL within their field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvatrix::interop {

// The whole of a file, read in binary; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

namespace dirmes {
constexpr std::size_t kRecordSize = 222;
constexpr std::size_t kType = 0;      // one character: P private, B bulletin
constexpr std::size_t kStatus = 1;    // one character: N new, ...
constexpr std::size_t kNumber = 2;    // 32-bit little-endian message number
constexpr std::size_t kRoute = 33;    // text, up to 40 characters
constexpr std::size_t kRouteSize = 41;
constexpr std::size_t kFrom = 74;     // text, up to 6 characters
constexpr std::size_t kCallSize = 7;
constexpr std::size_t kTo = 81;       // text, up to 6 characters
constexpr std::size_t kBid = 88;      // text, up to 12 characters
constexpr std::size_t kBidSize = 13;
constexpr std::size_t kSubject = 101; // text, up to 60 characters
constexpr std::size_t kSubjectSize = 61;
}  // namespace dirmes

struct StoredMessage {
  std::uint32_t Number = 0;
  char Type = 0;
  char Status = 0;
  std::string To, Route, From, Bid, Subject;
  std::string Body;  // the bytes of the message text file
  bool BodyMissing = false;
};

// Every record of the directory, in its order. An error text when the directory
// cannot be read or its size is no whole number of records.
struct StoredMessages {
  std::vector<StoredMessage> Messages;
  std::string Error;
};

StoredMessages ReadStoredMessages(const std::string& bbsDirectory);

}  // namespace orvatrix::interop
