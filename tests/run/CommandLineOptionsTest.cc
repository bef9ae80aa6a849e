// The program's own options, and that every other command line still reaches
// the run unchanged; the program itself is started for the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/SetupCheck.h"
#include "run/CommandLineOptions.h"
#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;

TEST(CommandLineOptions, ReadsOptionsAndPassesEveryOtherCommandLineToTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    ProgramAction action;
    const char* commandLine;
    const char* problem;
  };
  const Case cases[] = {
      {{}, ProgramAction::Run, "", ""},
      {{"/XFILESRV"}, ProgramAction::Run, "/XFILESRV", ""},
      {{"/X", "MY", "SERVER"}, ProgramAction::Run, "/X MY SERVER", ""},
      {{"-h"}, ProgramAction::Run, "-h", ""},
      {{"/XNAME", "--help"}, ProgramAction::Run, "/XNAME --help", ""},
      {{"help"}, ProgramAction::Run, "help", ""},
      {{"--help"}, ProgramAction::Help, "", ""},
      {{"--version"}, ProgramAction::Version, "", ""},
      {{"--check"}, ProgramAction::Check, "", ""},
      {{"--check", "/XFILESRV"}, ProgramAction::Check, "/XFILESRV", ""},
      {{"--check", "/X", "TWO", "WORDS"}, ProgramAction::Check, "/X TWO WORDS", ""},
      {{"--help", "/XNAME"}, ProgramAction::UsageError, "", "--help takes no arguments"},
      {{"--version", "x"}, ProgramAction::UsageError, "", "--version takes no arguments"},
      {{"--check", "--help"}, ProgramAction::UsageError, "", "--check takes only the server name (/XNAME)"},
      {{"--HELP"}, ProgramAction::UsageError, "", "unknown option --HELP"},
      {{"--"}, ProgramAction::UsageError, "", "unknown option --"},
      {{"--serve", "/XNAME"}, ProgramAction::UsageError, "", "unknown option --serve"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const ProgramCommand command = ParseProgramArguments(c.arguments);
    EXPECT_EQ(command.Action, c.action) << shown;
    EXPECT_EQ(command.CommandLine, c.commandLine) << shown;
    EXPECT_EQ(command.Problem, c.problem) << shown;
  }
}

TEST(CommandLineOptions, HelpNamesEveryExitStatus) {
  const std::string help = HelpText();
  for (int status : {kExitRegular, kExitErrorHandled, kExitSetupUnreadable, kExitMemoryAbort, kExitServerBusy}) {
    EXPECT_NE(help.find("\n  " + std::to_string(status) + "  "), std::string::npos) << "run status " << status;
  }
  const size_t checkPart = help.find("Exit status of --check:");
  ASSERT_NE(checkPart, std::string::npos);
  for (int status : {kCheckWouldServe, kCheckWouldNotServe}) {
    EXPECT_NE(help.find("\n  " + std::to_string(status) + "  ", checkPart), std::string::npos)
        << "check status " << status;
  }
  EXPECT_NE(help.find("Exit status " + std::to_string(kExitUsage) + ":"), std::string::npos);
  for (const char* name : {"ORVATRIX_CALLBOOK", "SAMAPI", "ORVACONF.CFG", "ORVAPART.CFG", "ERROR.LOG", "ORVA.LOG"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

struct ProgramResult {
  int Status = -1;
  std::string Output;
  std::string Errors;
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the built program in the current directory with standard input,
// output and error redirected: no terminal, as under cron or systemd.
ProgramResult RunProgram(const std::string& arguments) {
  const fs::path out = fs::temp_directory_path() / ("orvatrix-out-" + std::to_string(::getpid()));
  const fs::path err = fs::temp_directory_path() / ("orvatrix-err-" + std::to_string(::getpid()));
  const std::string command = std::string("'") + ORVATRIX_PROGRAM + "' " + arguments + " </dev/null >'" + out.string() +
                              "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  ProgramResult result;
  result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.Output = ReadWhole(out);
  result.Errors = ReadWhole(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

TEST(CommandLineOptions, TheProgramExitsWithTheStatusOfEachAction) {
  testing::Scratch scratch;
  const ProgramResult help = RunProgram("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Output, HelpText());

  const ProgramResult version = RunProgram("--version");
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Output.rfind("orvatrix ", 0), 0u) << version.Output;

  const ProgramResult unknown = RunProgram("--frobnicate");
  EXPECT_EQ(unknown.Status, kExitUsage);
  EXPECT_EQ(unknown.Errors, "orvatrix: unknown option --frobnicate; see orvatrix --help\n");
  EXPECT_TRUE(scratch.List().empty()) << "no option touches the working directory";

  const ProgramResult broken = RunProgram("--check");
  EXPECT_EQ(broken.Status, kCheckWouldNotServe);
  EXPECT_NE(broken.Output.find("\nORVACONF.CFG: not found in the working directory"), std::string::npos)
      << broken.Output;
  EXPECT_TRUE(broken.Output.ends_with("orvatrix: a run would not serve; fix ORVACONF.CFG\n")) << broken.Output;

  scratch.WriteSetup({});
  scratch.Write("FILESRV.IN",
                testing::Crlf({"SP FILESRV < N0CALL ", "HELP", "", "/EX", "SP FILESRV < K1ABC ", "WHAT", "", "/EX"}));
  const ProgramResult good = RunProgram("--check /XFILESRV");
  EXPECT_EQ(good.Status, kCheckWouldServe);
  EXPECT_TRUE(good.Output.ends_with("orvatrix: a run would serve FILESRV.IN (1 warning above)\n")) << good.Output;

  // Without a terminal every status line of a run is a plain line of its own:
  // a journal or a cron mail shows the start, one line per request, the end.
  const ProgramResult run = RunProgram("/XFILESRV");
  EXPECT_EQ(run.Status, kExitRegular);
  EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << "no terminal sequences: " << run.Output;
  std::vector<std::string> lines;
  std::istringstream output(run.Output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << run.Output;
  EXPECT_EQ(lines[0].rfind("SRV>:Orvatrix V2.13A  processing begun, Mem =", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("  N0CALL HELP ** "), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("  K1ABC WHAT ** "), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("SRV>:Orvatrix V2.13A  processing ended, Mem =", 0), 0u) << lines[3];
  EXPECT_TRUE(run.Output.ends_with("\n")) << "the last status line is ended too";
  EXPECT_TRUE(scratch.Exists("FILESRV.OLD")) << "the run served the file --check left alone";
}

}  // namespace
}  // namespace orvatrix
