// A scratch directory for whole runs and service tests: the test runs inside it,
// with a fixed clock (12-31-1994 23:59:59), a fixed free-memory figure, a
// captured plain console and, when asked, a callbook.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "state/RunState.h"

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

  // Makes the callbook answer with these calls and names (name field contents).
  void SetCallbook(std::map<std::string, std::string> names);
  void SetEnvironment(const std::string& name, const std::string& value) { environment_[name] = value; }

  // Runs the server in the scratch directory.
  int Run(const std::string& commandLine = "");

  // A run state for calling one operation directly: the setup loaded from the
  // scratch's ORVACONF.CFG and the names of the default server.
  RunState& State();

  Host TheHost;
  std::string ConsoleOutput;
  std::string ConsoleErrors;
  uint64_t FreeMemory = 123456;
  LocalTime Now{1994, 12, 31, 23, 59, 59};

 private:
  std::string root_;
  std::string previousDirectory_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<RunState> state_;
};

}  // namespace orvatrix::testing
