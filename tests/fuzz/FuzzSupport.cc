// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/HostDoor.h"
#include "platform/LineReader.h"
#include "run/Setup.h"
#include "text/AsciiText.h"
#include "text/BbsLineGuard.h"

namespace orvatrix::fuzz {

namespace fs = std::filesystem;

namespace {

struct Box {
  std::string Parent;
  std::string Root;
};

void RemoveBox();

Box& TheBox() {
  static Box* box = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvatrix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make the fuzz directory", pattern);
    auto* made = new Box{pattern, pattern + "/box"};
    fs::create_directory(made->Root);
    fs::current_path(made->Root);
    std::atexit(RemoveBox);
    return made;
  }();
  return *box;
}

void RemoveBox() {
  std::error_code ignored;
  fs::current_path("/", ignored);
  fs::remove_all(TheBox().Parent, ignored);
}

std::string HostPathInBox(const std::string& path) { return TheBox().Root + "/" + path; }

std::string ConsoleSink;

}  // namespace

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string SetupText(const std::string& sizeLimit, const std::string& partSize, const std::string& serverDir,
                      const std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> lines = {"REQFIL", "N0BBS", "", "", "", "", "", "", sizeLimit, partSize, serverDir, "",
                                    std::to_string(records.size())};
  int n = 1;
  for (const std::vector<std::string>& record : records) {
    lines.push_back(std::to_string(n++) + "~ " + record.at(0) + " ~ " + record.at(1) + " ~ " + record.at(2));
  }
  return Crlf(lines);
}

namespace {

// Whether the kept directory holds exactly the files of `kept`. Only the names
// are compared, from the directory entries alone: sizes would cost a stat per
// file and input, and no run writes into a database directory.
bool KeptFilesStand(const std::string& root, const Fixture& kept) {
  std::vector<std::string> found, wanted;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root + "/" + kKeptDirectory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file()) found.push_back(entry->path().string().substr(root.size() + 1));
  }
  if (error) return false;
  for (const FixtureFile& file : kept) {
    if (!file.first.ends_with("/")) wanted.push_back(file.first);
  }
  std::sort(found.begin(), found.end());
  std::sort(wanted.begin(), wanted.end());
  return found == wanted;
}

}  // namespace

void ResetBox(const Fixture& fixture, const Fixture& kept) {
  Box& box = TheBox();
  // A failed run may have left the box as the current directory's parent or
  // elsewhere; every input starts inside it.
  fs::current_path(box.Root);
  const bool keep = !kept.empty() && KeptFilesStand(box.Root, kept);
  for (const auto& entry : fs::directory_iterator(box.Root)) {
    if (!(keep && entry.path().filename() == kKeptDirectory)) fs::remove_all(entry.path());
  }
  if (!keep) {
    for (const FixtureFile& file : kept) WriteBoxFile(file.first, file.second);
  }
  for (const FixtureFile& file : fixture) WriteBoxFile(file.first, file.second);
}

const std::string& BoxParent() { return TheBox().Parent; }

void WriteBoxFile(const std::string& path, std::string_view contents) {
  const fs::path full = HostPathInBox(path);
  fs::create_directories(full.parent_path());
  if (path.ends_with("/")) return;
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) Fail("cannot write a fixture file", path);
}

std::string ReadBoxFile(const std::string& path) {
  std::ifstream in(HostPathInBox(path), std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool BoxFileExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(HostPathInBox(path), ignored));
}

std::vector<std::string> ListBox(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HostPathInBox(path))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

class FixedDoor : public DoorWrapper {
 public:
  explicit FixedDoor(Door& host) : DoorWrapper(host) {
    console_.Ansi = false;
    console_.CapturedOutput = &ConsoleSink;
    console_.CapturedErrors = &ConsoleSink;
  }
  LocalTime Now() override { return LocalTime{1994, 12, 31, 23, 59, 59}; }
  uint64_t FreeMemory() override { return 123456; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  Console& TheConsole() override { return console_; }
  std::optional<std::string> LookUpName(const std::string&) override { return std::nullopt; }

 private:
  Console console_;
};

}  // namespace

// Never destroyed: run states kept from one input to the next close their
// files through it at the process's end.
Door& FuzzDoor() {
  static FixedDoor* door = new FixedDoor(*new HostDoor);
  ConsoleSink.clear();
  door->TheConsole().PendingLine.clear();
  return *door;
}

RunState& FreshState() {
  static std::unique_ptr<RunState> state;
  state.reset();
  state = std::make_unique<RunState>(FuzzDoor());
  state->Context.ServerName = "REQFIL";
  state->Context.RequestFile = "REQFIL.IN";
  state->Context.OutputFile = "REQFIL.OUT";
  if (BoxFileExists("ORVACONF.CFG") && !LoadSetup(*state)) Fail("the fixture's setup does not load");
  return *state;
}

size_t OpenDescriptorCount() {
  size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
}

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

std::string Shown(std::string_view text, size_t limit) {
  std::string shown;
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (byte < 32 || byte >= 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  if (text.size() > limit) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

void CheckMessageFile(std::string_view text, std::string_view label, bool lastMayStayOpen) {
  const std::string where = std::string(label) + ":\n";
  bool inMessage = false;
  size_t start = 0;
  size_t lineNumber = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      Fail("a message file ends inside a line", where + Shown(text.substr(start)));
    }
    std::string_view line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    auto at = [&] {
      return where + "line " + std::to_string(lineNumber) + ": " + Shown(line) + "\n\n" + Shown(text);
    };
    if (!inMessage) {
      if (!line.empty()) {
        if (!line.starts_with("SP ")) Fail("a message does not start with a send line", at());
        inMessage = true;
      }
    } else if (line == "/EX") {
      inMessage = false;
      start = lf + 1;
      continue;
    }
    // The BBS reads a line in pieces of kBbsLinePiece bytes and takes a piece
    // that begins with "/EX" or "/AB" for a command; only the end line may.
    for (size_t piece = 0; piece < line.size(); piece += kBbsLinePiece) {
      const std::string_view rest = line.substr(piece);
      if (StartsWithIgnoreCase(rest, "/EX") || StartsWithIgnoreCase(rest, "/AB")) {
        Fail("a piece of a line would end or abort its message",
             at() + "\n(the piece at byte " + std::to_string(piece) + ")");
      }
    }
    start = lf + 1;
  }
  if (inMessage && !lastMayStayOpen) Fail("the last message has no end line", where + Shown(text));
}

std::vector<std::string> FileLines(const std::string& dosName) {
  std::vector<std::string> lines;
  LineReader file(FuzzDoor(), dosName);
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

std::pair<std::string, std::string> SplitFirstLine(std::string_view input) {
  const size_t lf = input.find('\n');
  if (lf == std::string_view::npos) return {std::string(input), ""};
  std::string_view first = input.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return {std::string(first), std::string(input.substr(lf + 1))};
}

}  // namespace orvatrix::fuzz
