// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredMessages.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvatrix::interop {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

namespace {

std::string FieldText(const std::string& record, std::size_t offset, std::size_t size) {
  std::string text = record.substr(offset, size);
  if (std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

std::uint32_t FieldNumber(const std::string& record, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(record[offset + i])) << (8 * i);
  return value;
}

std::string TextFileName(const std::string& bbsDirectory, std::uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, "/mail/mail%u/m_%06u.mes", number % 10, number);
  return bbsDirectory + name;
}

}  // namespace

StoredMessages ReadStoredMessages(const std::string& bbsDirectory) {
  StoredMessages stored;
  std::string directory;
  const std::string directoryName = bbsDirectory + "/data/dirmes.sys";
  if (!ReadWholeFile(directoryName, directory)) {
    stored.Error = "cannot read " + directoryName;
    return stored;
  }
  if (directory.empty() || directory.size() % dirmes::kRecordSize != 0) {
    stored.Error = directoryName + " holds " + std::to_string(directory.size()) + " bytes, no whole number of " +
                   std::to_string(dirmes::kRecordSize) + "-byte records";
    return stored;
  }
  for (std::size_t at = dirmes::kRecordSize; at < directory.size(); at += dirmes::kRecordSize) {
    const std::string record = directory.substr(at, dirmes::kRecordSize);
    StoredMessage message;
    message.Type = record[dirmes::kType];
    message.Status = record[dirmes::kStatus];
    message.Number = FieldNumber(record, dirmes::kNumber);
    message.Route = FieldText(record, dirmes::kRoute, dirmes::kRouteSize);
    message.From = FieldText(record, dirmes::kFrom, dirmes::kCallSize);
    message.To = FieldText(record, dirmes::kTo, dirmes::kCallSize);
    message.Bid = FieldText(record, dirmes::kBid, dirmes::kBidSize);
    message.Subject = FieldText(record, dirmes::kSubject, dirmes::kSubjectSize);
    message.BodyMissing = !ReadWholeFile(TextFileName(bbsDirectory, message.Number), message.Body);
    stored.Messages.push_back(std::move(message));
  }
  return stored;
}

}  // namespace orvatrix::interop
