// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch directory for whole runs and service tests: the test runs inside it,
// with a fixed clock (12-31-1994 23:59:59), a fixed free-memory figure, a
// captured plain console, an environment of its own and, when asked, a
// callbook. Every call goes through the scratch's fault seam, disarmed until a
// test arms it, and the power-cut model below it, which passes the calls on
// until a test starts it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FaultSeam.h"
#include "platform/HostDoor.h"
#include "run/RunState.h"
#include "support/PowerCut.h"

namespace orvatrix::testing {

// Lines joined with CR LF, each line ended by it.
std::string Crlf(const std::vector<std::string>& lines);

// The lines of a text ended by CR LF; a last line without its end is kept too.
std::vector<std::string> SplitCrlf(const std::string& text);

// The setup file's lines for the given values and database records, the records
// written as "n~ Name ~ Path ~ Description".
struct SetupSpec {
  std::string ReplyFrom = "REQFIL";
  std::string BbsCall = "N0BBS";
  std::string SizeLimit = "20000";
  std::string PartSize = "5000";
  std::string ServerDir = "";
  struct Database {
    std::string Name, Path, Description;
  };
  std::vector<Database> Databases;
};
std::string SetupFileText(const SetupSpec& spec);

// The host of a test: the real file system, and the clock, memory,
// environment, console and callbook that the test sets.
class TestDoor : public DoorWrapper {
 public:
  explicit TestDoor(Door& host);

  LocalTime Now() override { return FixedNow; }
  uint64_t FreeMemory() override { return FixedFreeMemory; }
  std::optional<std::string> Environment(const std::string& name) override;
  Console& TheConsole() override { return TestConsole; }
  std::optional<std::string> LookUpName(const std::string& call) override;

  LocalTime FixedNow{1994, 12, 31, 23, 59, 59};
  uint64_t FixedFreeMemory = 123456;
  std::map<std::string, std::string> Variables;
  // Calls (upper case) and names; nothing: the host has no callbook.
  std::optional<std::map<std::string, std::string>> Callbook;
  Console TestConsole;
  std::string ConsoleOutput;
  std::string ConsoleErrors;
};

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Host paths relative to the scratch directory; parent directories are made.
  void Write(const std::string& path, const std::string& contents);
  std::string Read(const std::string& path) const;
  bool Exists(const std::string& path) const;
  void MakeDirectory(const std::string& path);
  // The names in a directory of the scratch, sorted.
  std::vector<std::string> List(const std::string& path = ".") const;
  const std::string& Root() const { return root_; }

  void WriteSetup(const SetupSpec& spec);

  // Makes the host's callbook list these calls with these names.
  void SetCallbook(const std::map<std::string, std::string>& names);
  void SetEnvironment(const std::string& name, const std::string& value) { Test.Variables[name] = value; }

  // Runs the server in the scratch directory.
  int Run(const std::string& commandLine = "");

  // A run state for calling one operation directly: the setup loaded from the
  // scratch's ORVACONF.CFG and the names of the default server.
  RunState& State();

  // The door of every run and operation of the test: the seam over the test's host.
  Door& TheDoor() { return Seam; }

 private:
  HostDoor host_;

 public:
  TestDoor Test{host_};
  PowerCut Power{Test};
  FaultSeam Seam{Power};
  std::string& ConsoleOutput = Test.ConsoleOutput;
  std::string& ConsoleErrors = Test.ConsoleErrors;

 private:
  std::string root_;
  std::string previousDirectory_;
  std::unique_ptr<RunState> state_;
};

}  // namespace orvatrix::testing
