// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MixedBbs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "run/HandOver.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix::testing {

namespace fs = std::filesystem;

namespace {

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Message(const std::string& call, const std::string& subject, const std::string& home,
                    const std::vector<std::string>& body = {}) {
  std::vector<std::string> lines = {"SP REQFIL < " + call + " ", subject, "R:941231/2359Z @:" + home, ""};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("/EX");
  return Crlf(lines);
}

std::vector<std::string> Taglines(const std::string& rotateFile) {
  std::vector<std::string> taglines;
  for (const std::string& line : SplitCrlf(rotateFile)) {
    if (line.rfind("Tagline: ", 0) == 0) taglines.push_back(line);
  }
  return taglines;
}

}  // namespace

void PrepareMixedBbs(const std::string& dir) {
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  const fs::path root(dir);
  // A file sent as 7plus carries its modification date: every copy gets the same
  // one, so that runs on copies made at different moments write the same bytes.
  const fs::file_time_type sampleTime = fs::last_write_time(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo/REQFIL.IN");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), sampleTime);
  }
  // Held requesters, one with a small size limit and one with a large one, before
  // the demo's own lines.
  std::ofstream(root / "ORVAPART.CFG", std::ios::binary)
      << "HELD. 1500 HOLD\r\nSMALL. 800 *0.1\r\nBIG. 30000 *40\r\n" + ReadHostFile(root / "ORVAPART.CFG");
  const std::string neeng = "W1BBS.#NEENG.MA.USA.NA", held = "HELD.#NEENG.MA.USA.NA", small = "SMALL.#NEENG.MA.USA.NA";
  // A reply larger than the write buffer reaches the file in several writes, so
  // that a run can die in the middle of one.
  std::string big;
  for (int line = 0; big.size() < 600 * 1024; ++line) big += "Line " + std::to_string(line) + " of a long file\r\n";
  std::ofstream(root / "FILES/BIG.TXT", std::ios::binary) << big;
  std::ofstream(root / "REQFIL.IN", std::ios::binary | std::ios::app)
      << Message("K1HLD", "GET D1 PACKET.TXT", held) + Message("K1HLD", "W HAM", held) +
             Message("K2SML", "GET D1 PACKET.TXT", small) + Message("K3WLD", "GET D1 *.TXT", neeng) +
             Message("K4SER", "GET HAM PROG.ZIA", held) + Message("K5IDX", "INDEX HAM", neeng) +
             Message("K6HLP", "HELP", neeng) + Message("K7DIR", "W NOSUCH", neeng) +
             Message("K8BAT", "BATCH", held, {"HAM PROG.ZIA", "D1 README.TXT"}) +
             Message("K9BIG", "GET D1 BIG.TXT", "BIG.#NEENG.MA.USA.NA");
}

std::map<std::string, std::string> BbsFiles(const std::string& dir) {
  const std::vector<std::string> taglines = Taglines(ReadHostFile(fs::path(dir) / "SERVER/ROTATE.TRL"));
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name == "SERVER/ROTATE.TRL") continue;
    std::string text = ReadHostFile(entry.path());
    for (const std::string& tagline : taglines) {
      for (size_t at = text.find(tagline); at != std::string::npos; at = text.find(tagline, at)) {
        text.replace(at, tagline.size(), "<tagline>");
      }
    }
    files[name] = std::move(text);
  }
  return files;
}

std::string FirstDifference(const std::map<std::string, std::string>& expected,
                            const std::map<std::string, std::string>& got) {
  for (const auto& [name, text] : expected) {
    const auto found = got.find(name);
    if (found == got.end()) return name + " is missing";
    if (found->second == text) continue;
    size_t at = 0;
    while (at < text.size() && at < found->second.size() && text[at] == found->second[at]) ++at;
    return name + " differs at byte " + std::to_string(at) + " of " + std::to_string(text.size()) + ": expected \"" +
           text.substr(at, 60) + "\", got \"" + found->second.substr(at, 60) + "\"";
  }
  for (const auto& [name, text] : got) {
    if (!expected.count(name)) return name + " should not be there (" + std::to_string(text.size()) + " bytes)";
  }
  return "";
}

std::map<std::string, int> CountMessages(const std::string& text) {
  std::map<std::string, int> messages;
  std::vector<std::string> lines;
  auto isLog = [&] { return lines.size() >= 2 && lines[1].find(" log >") != std::string::npos; };
  auto takeLog = [&](size_t end) {
    for (size_t k = 3; k < end; ++k) ++messages[lines[k]];
  };
  for (const std::string& line : SplitCrlf(text)) {
    lines.push_back(line);
    if (line != "/EX") continue;
    if (isLog()) {
      takeLog(lines.size() - 1);
    } else {
      ++messages[Crlf(lines)];
    }
    lines.clear();
  }
  if (isLog()) {
    takeLog(lines.size());
  } else if (!lines.empty()) {
    ++messages["<torn> " + Crlf(lines)];
  }
  return messages;
}

std::map<std::string, int> BbsMessages(const std::map<std::string, std::string>& files) {
  std::map<std::string, int> messages;
  for (const auto& [name, text] : files) {
    const bool reply = name.find('/') == std::string::npos && name.size() > 4 &&
                       name.compare(name.size() - 4, 4, ".OUT") == 0;
    const bool log = name.size() > 8 && name.compare(name.size() - 8, 8, "ORVA.LOG") == 0;
    if (!reply && !log) continue;
    for (const auto& [message, count] : CountMessages(text)) messages[message] += count;
  }
  return messages;
}

MessageDifference CompareMessages(const std::map<std::string, int>& expected, const std::map<std::string, int>& got) {
  auto isSeparator = [](const std::string& line) {
    return !line.empty() && line.find_first_not_of('-') == std::string::npos;
  };
  MessageDifference difference;
  for (const auto& [message, count] : got) {
    const auto want = expected.find(message);
    const int wanted = want == expected.end() ? 0 : want->second;
    if (count > wanted && !isSeparator(message)) difference.Doubled += count - wanted;
  }
  for (const auto& [message, wanted] : expected) {
    const auto have = got.find(message);
    const int count = have == got.end() ? 0 : have->second;
    if (count < wanted && !isSeparator(message)) difference.Lost += wanted - count;
  }
  return difference;
}

int HandOverNow(Scratch& scratch, const std::string& server) {
  return HandOver(kHandOverFile, server, scratch.TheDoor(), std::chrono::milliseconds(100));
}

void ServeAnother(Scratch& scratch, const std::string& server, const std::string& where) {
  scratch.Write(server.empty() ? "REQFIL.IN" : "ITEMS.IN",
                Crlf({"SP REQFIL < K0NEW ", "W", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "/EX"}));
  EXPECT_EQ(scratch.Run(server), kExitRegular) << where << ": the run after the hand-over";
}

std::string HandOverUntilEmpty(Scratch& scratch, const std::string& server, const std::string& where) {
  std::string imported;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(HandOverNow(scratch, server), kExitRegular) << where << ": hand-over " << round + 1;
    if (!scratch.Exists(kHandOverFile)) break;
    imported += scratch.Read(kHandOverFile);
    fs::remove(fs::path(scratch.Root()) / kHandOverFile);
  }
  return imported;
}

int RunDyingAt(Scratch& scratch, const std::string& commandLine, DoorCall kind, uint64_t nth, bool torn) {
  return DyingAt(scratch.Seam, kind, nth, [&] { return scratch.Run(commandLine); }, torn);
}

int DyingAt(FaultSeam& seam, DoorCall kind, uint64_t nth, const std::function<int()>& run, bool torn) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    seam.Reset();
    seam.Arm(kind, nth, 0, torn);
    ::_exit(run());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace orvatrix::testing
