// SPDX-License-Identifier: GPL-3.0-or-later
// The checker of the BBS integration test.
//
//   orvatrix_interop_check compare --label TEXT --bbs DIR --call CALL --intended FILE
//                          [--after NUMBER]
//     compares the messages that the import file FILE says (the file that was
//     imported, or one that says in the same format what the BBS should have
//     stored) with the messages that the scratch BBS in DIR, whose call is CALL,
//     stored under numbers above NUMBER (all when not given). Exit status 0 when
//     the BBS stored exactly those messages, 1 otherwise.
//   orvatrix_interop_check count FILE
//     prints the number of messages in the import file FILE.
//   orvatrix_interop_check last DIR
//     prints the highest number of a message stored by the scratch BBS in DIR
//     (0 when it holds none).
//   orvatrix_interop_check show DIR
//     lists what the scratch BBS in DIR stored.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "ImportMessages.h"
#include "MessageComparison.h"
#include "StoredMessages.h"
#include "TextQuote.h"

using namespace orvatrix::interop;

namespace {

int Compare(std::map<std::string, std::string> options) {
  const std::string label = options["--label"];
  std::string bytes;
  if (!ReadWholeFile(options["--intended"], bytes)) {
    std::cout << label << ": FAILED, cannot read " << options["--intended"] << "\n";
    return 1;
  }
  ImportFile file = ParseImportFile(bytes);
  StoredMessages stored = ReadStoredMessages(options["--bbs"]);
  if (!stored.Error.empty()) {
    std::cout << label << ": FAILED, " << stored.Error << "\n";
    return 1;
  }
  const unsigned long after = options.count("--after") ? std::stoul(options["--after"]) : 0;
  std::erase_if(stored.Messages, [&](const StoredMessage& message) { return message.Number <= after; });
  std::ostringstream details;
  ComparisonCounts counts = CompareMessages(file.Messages, stored.Messages, options["--call"], details);
  const bool passed = counts.AllIdentical() && file.Faults.empty() && counts.Intended > 0;
  std::cout << label << ": " << counts.Intended << " intended, " << counts.Stored << " stored, " << counts.Identical
            << " identical" << (passed ? "" : "  FAILED") << "\n";
  for (const std::string& fault : file.Faults) std::cout << "  format fault: " << fault << "\n";
  if (counts.Intended == 0) std::cout << "  the file holds no message\n";
  std::cout << details.str();
  return passed ? 0 : 1;
}

int Count(const std::string& name) {
  std::string bytes;
  if (!ReadWholeFile(name, bytes)) {
    std::cout << "cannot read " << name << "\n";
    return 1;
  }
  std::cout << ParseImportFile(bytes).Messages.size() << "\n";
  return 0;
}

int Show(const std::string& bbs) {
  StoredMessages stored = ReadStoredMessages(bbs);
  if (!stored.Error.empty()) {
    std::cout << stored.Error << "\n";
    return 1;
  }
  for (const StoredMessage& message : stored.Messages) {
    std::cout << "#" << message.Number << " type " << message.Type << " status " << message.Status << " to "
              << Quoted(message.To) << " route " << Quoted(message.Route) << " from " << Quoted(message.From) << " bid "
              << Quoted(message.Bid) << "\n  subject " << Quoted(message.Subject) << "\n  body "
              << (message.BodyMissing ? std::string("(no text file)") : Quoted(message.Body)) << "\n";
  }
  return 0;
}

int Last(const std::string& bbs) {
  StoredMessages stored = ReadStoredMessages(bbs);
  if (!stored.Error.empty()) {
    std::cout << stored.Error << "\n";
    return 1;
  }
  std::uint32_t last = 0;
  for (const StoredMessage& message : stored.Messages) last = std::max(last, message.Number);
  std::cout << last << "\n";
  return 0;
}

int Usage() {
  std::cerr << "usage: orvatrix_interop_check compare --label TEXT --bbs DIR --call CALL --intended FILE"
               " [--after NUMBER]\n"
               "       orvatrix_interop_check count FILE\n"
               "       orvatrix_interop_check last DIR\n"
               "       orvatrix_interop_check show DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "compare") {
    std::map<std::string, std::string> options;
    for (int i = 2; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (argc % 2 != 0 || !options.count("--label") || !options.count("--bbs") || !options.count("--intended") ||
        !options.count("--call"))
      return Usage();
    return Compare(options);
  }
  if (mode == "count" && argc == 3) return Count(argv[2]);
  if (mode == "last" && argc == 3) return Last(argv[2]);
  if (mode == "show" && argc == 3) return Show(argv[2]);
  return Usage();
}
