// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Scratch.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run/RunServer.h"
#include "run/Setup.h"
#include "text/AsciiText.h"

namespace orvatrix::testing {

namespace fs = std::filesystem;

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string SetupFileText(const SetupSpec& spec) {
  std::vector<std::string> lines = {spec.ReplyFrom, spec.BbsCall, "", "", "", "", "", "", spec.SizeLimit,
                                    spec.PartSize,  spec.ServerDir, "", std::to_string(spec.Databases.size())};
  int n = 1;
  for (const SetupSpec::Database& db : spec.Databases) {
    lines.push_back(std::to_string(n++) + "~ " + db.Name + " ~ " + db.Path + " ~ " + db.Description);
  }
  return Crlf(lines);
}

TestDoor::TestDoor(Door& host) : DoorWrapper(host) {
  TestConsole.Ansi = false;
  TestConsole.CapturedOutput = &ConsoleOutput;
  TestConsole.CapturedErrors = &ConsoleErrors;
}

std::optional<std::string> TestDoor::Environment(const std::string& name) {
  const auto found = Variables.find(name);
  if (found == Variables.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> TestDoor::LookUpName(const std::string& call) {
  if (!Callbook) return std::nullopt;
  const auto found = Callbook->find(ToUpperAscii(call));
  return found == Callbook->end() ? std::string() : found->second;
}

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "orvatrix-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  previousDirectory_ = fs::current_path().string();
  fs::current_path(root_);
}

Scratch::~Scratch() {
  state_.reset();
  std::error_code ignored;
  fs::current_path(previousDirectory_, ignored);
  fs::remove_all(root_, ignored);
}

void Scratch::Write(const std::string& path, const std::string& contents) {
  const fs::path full = fs::path(root_) / path;
  if (full.has_parent_path()) fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << contents;
  Seam.Names().Forget();
}

std::string Scratch::Read(const std::string& path) const {
  std::ifstream in(fs::path(root_) / path, std::ios::binary);
  if (!in) return "<missing " + path + ">";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Scratch::Exists(const std::string& path) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(fs::path(root_) / path, ignored));
}

void Scratch::MakeDirectory(const std::string& path) {
  fs::create_directories(fs::path(root_) / path);
  Seam.Names().Forget();
}

std::vector<std::string> Scratch::List(const std::string& path) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void Scratch::WriteSetup(const SetupSpec& spec) { Write("ORVACONF.CFG", SetupFileText(spec)); }

void Scratch::SetCallbook(const std::map<std::string, std::string>& names) {
  Test.Callbook.emplace();
  for (const auto& [call, name] : names) {
    (*Test.Callbook)[ToUpperAscii(call)] = name.substr(0, std::min(name.find('\0'), kCallbookNameLength));
  }
}

int Scratch::Run(const std::string& commandLine) {
  ConsoleOutput.clear();
  ConsoleErrors.clear();
  return RunServer(commandLine, Seam);
}

RunState& Scratch::State() {
  state_ = std::make_unique<RunState>(Seam);
  state_->Context.ServerName = "REQFIL";
  state_->Context.RequestFile = "REQFIL.IN";
  state_->Context.OutputFile = "REQFIL.OUT";
  if (Exists("ORVACONF.CFG") && !LoadSetup(*state_)) throw std::runtime_error("scratch setup does not load");
  return *state_;
}

}  // namespace orvatrix::testing
