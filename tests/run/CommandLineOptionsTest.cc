// SPDX-License-Identifier: GPL-3.0-or-later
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

// A BBS starts the server with "/X" and the name, or with nothing; a first
// argument beginning with "-" is an option; anything else is refused rather
// than served as the default server.
TEST(CommandLineOptions, ReadsOptionsAndTheServerNameAndRefusesEverythingElse) {
  struct Case {
    std::vector<std::string> arguments;
    ProgramAction action;
    const char* commandLine;
    const char* problem;
  };
  const Case cases[] = {
      {{}, ProgramAction::Run, "", ""},
      {{"/XFILESRV"}, ProgramAction::Run, "/XFILESRV", ""},
      {{"/xfilesrv"}, ProgramAction::Run, "/xfilesrv", ""},
      {{"/X"}, ProgramAction::UsageError, "", "'/X' names no server (/XNAME)"},
      {{"/X", "MY", "SERVER"}, ProgramAction::Run, "/X MY SERVER", ""},
      {{"--help"}, ProgramAction::Help, "", ""},
      {{"-h"}, ProgramAction::Help, "", ""},
      {{"--version"}, ProgramAction::Version, "", ""},
      {{"-V"}, ProgramAction::Version, "", ""},
      {{"--check"}, ProgramAction::Check, "", ""},
      {{"--check", "/XFILESRV"}, ProgramAction::Check, "/XFILESRV", ""},
      {{"--check", "/X", "TWO", "WORDS"}, ProgramAction::Check, "/X TWO WORDS", ""},
      // Words that once served the default server.
      {{"help"}, ProgramAction::UsageError, "", "'help' is neither an option nor a server name (/XNAME)"},
      {{"check"}, ProgramAction::UsageError, "", "'check' is neither an option nor a server name (/XNAME)"},
      {{"FILESRV"}, ProgramAction::UsageError, "", "'FILESRV' is neither an option nor a server name (/XNAME)"},
      {{"FILESRV", "/XNAME"}, ProgramAction::UsageError, "",
       "'FILESRV' is neither an option nor a server name (/XNAME)"},
      {{"--check", "FILESRV"}, ProgramAction::UsageError, "",
       "'FILESRV' is neither an option nor a server name (/XNAME)"},
      // Options are first and one at a time.
      {{"/XNAME", "--help"}, ProgramAction::UsageError, "", "'--help' after the server name: an option comes first"},
      {{"/X", "NAME", "-h"}, ProgramAction::UsageError, "", "'-h' after the server name: an option comes first"},
      {{"--check", "--help"}, ProgramAction::UsageError, "", "'--help' after --check: one option at a time"},
      {{"--check", "/XNAME", "--check"}, ProgramAction::UsageError, "",
       "'--check' after the server name: an option comes first"},
      {{"--help", "/XNAME"}, ProgramAction::UsageError, "", "--help takes no more arguments"},
      {{"-V", "x"}, ProgramAction::UsageError, "", "--version takes no more arguments"},
      // Unknown options, short or long.
      {{"-x"}, ProgramAction::UsageError, "", "unknown option '-x'"},
      {{"-"}, ProgramAction::UsageError, "", "unknown option '-'"},
      {{"--"}, ProgramAction::UsageError, "", "unknown option '--'"},
      {{"--HELP"}, ProgramAction::UsageError, "", "unknown option '--HELP'"},
      {{"--help=x"}, ProgramAction::UsageError, "", "option '--help' doesn't allow an argument"},
      {{"--serve", "/XNAME"}, ProgramAction::UsageError, "", "unknown option '--serve'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    const ProgramCommand command = ParseProgramArguments(c.arguments);
    EXPECT_EQ(command.Action, c.action) << shown;
    EXPECT_EQ(command.CommandLine, c.commandLine) << shown;
    EXPECT_EQ(command.Problem, c.problem) << shown;
    EXPECT_TRUE(command.Values.empty()) << shown;
  }
}

TEST(CommandLineOptions, AUsageErrorSaysWhatIsWrongThenEveryFormOfTheCommandLine) {
  const ProgramCommand command = ParseProgramArguments({"help"});
  const std::string text = UsageErrorText(command);
  EXPECT_TRUE(text.starts_with("orvatrix: 'help' is neither an option nor a server name (/XNAME)\nUsage: orvatrix "))
      << text;
  EXPECT_TRUE(text.ends_with("\nTry 'orvatrix --help' for more information.\n")) << text;
  // The forms are the same as those --help begins with.
  const std::string usage = text.substr(text.find("Usage: "), text.find("Try '") - text.find("Usage: "));
  EXPECT_TRUE(HelpText().starts_with(usage)) << usage;
  for (const char* form : {"orvatrix [/XNAME]\n", "orvatrix --check [/XNAME]\n", "orvatrix --help\n",
                           "orvatrix --version\n"}) {
    EXPECT_NE(usage.find(form), std::string::npos) << form;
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
  EXPECT_NE(help.find("Exit status " + std::to_string(kExitOutputFailed) + ":"), std::string::npos);
  EXPECT_EQ(help.find('@'), std::string::npos) << "no address to report bugs to until a real one exists";
  for (const char* name : {"ORVATRIX_CALLBOOK", "ORVACONF.CFG", "ORVAPART.CFG", "ERROR.LOG", "ORVA.LOG"}) {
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
// output and error redirected: no terminal, as under cron or systemd. The
// output goes to `outputTo` when one is given (a full disk: /dev/full).
ProgramResult RunProgram(const std::string& arguments, const std::string& outputTo = "") {
  const fs::path out = fs::temp_directory_path() / ("orvatrix-out-" + std::to_string(::getpid()));
  const fs::path err = fs::temp_directory_path() / ("orvatrix-err-" + std::to_string(::getpid()));
  const std::string command = std::string("'") + ORVATRIX_PROGRAM + "' " + arguments + " </dev/null >'" +
                              (outputTo.empty() ? out.string() : outputTo) + "' 2>'" + err.string() + "'";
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
  EXPECT_EQ(unknown.Errors, UsageErrorText(ParseProgramArguments({"--frobnicate"})));
  EXPECT_TRUE(unknown.Output.empty()) << unknown.Output;
  EXPECT_TRUE(scratch.List().empty()) << "no option touches the working directory";

  const ProgramResult broken = RunProgram("--check");
  EXPECT_EQ(broken.Status, kCheckWouldNotServe);
  EXPECT_NE(broken.Output.find("\nORVACONF.CFG: not found in the working directory"), std::string::npos)
      << broken.Output;
  EXPECT_TRUE(broken.Output.ends_with("orvatrix: a run would not serve; fix ORVACONF.CFG\n")) << broken.Output;

  scratch.WriteSetup({});
  scratch.Write("FILSRV.IN",
                testing::Crlf({"SP FILSRV < N0CALL ", "HELP", "", "/EX", "SP FILSRV < K1ABC ", "WHAT", "", "/EX"}));
  const ProgramResult good = RunProgram("--check /XFILSRV");
  EXPECT_EQ(good.Status, kCheckWouldServe);
  EXPECT_TRUE(good.Output.ends_with("orvatrix: a run would serve FILSRV.IN (1 warning above)\n")) << good.Output;

  // Without a terminal every status line of a run is a plain line of its own:
  // a journal or a cron mail shows the start, one line per request, the end.
  const ProgramResult run = RunProgram("/XFILSRV");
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
  EXPECT_TRUE(scratch.Exists("FILSRV.OLD")) << "the run served the file --check left alone";
}

// What a sysop types by mistake in a server's working directory never serves
// its requests: a short option does what its long form does, and a word that
// is not /XNAME is a usage error.
TEST(CommandLineOptions, NoMistypedCommandLineServesTheRequestFile) {
  testing::Scratch scratch;
  scratch.WriteSetup({});
  const std::string requests = testing::Crlf({"SP REQFIL < N0CALL ", "HELP", "", "/EX"});
  scratch.Write("REQFIL.IN", requests);
  scratch.Write("REQFIL", requests);
  struct Case {
    const char* arguments;
    int status;
    bool toOutput;  // else to standard error
    std::string text;
  };
  const Case cases[] = {
      {"-h", kExitRegular, true, HelpText()},
      {"-V", kExitRegular, true, VersionText()},
      {"--version", kExitRegular, true, VersionText()},
      {"help", kExitUsage, false, UsageErrorText(ParseProgramArguments({"help"}))},
      {"check", kExitUsage, false, UsageErrorText(ParseProgramArguments({"check"}))},
      {"FILESRV", kExitUsage, false, UsageErrorText(ParseProgramArguments({"FILESRV"}))},
      {"-x", kExitUsage, false, UsageErrorText(ParseProgramArguments({"-x"}))},
      {"/XREQFIL --check", kExitUsage, false, UsageErrorText(ParseProgramArguments({"/XREQFIL", "--check"}))},
  };
  const std::vector<std::string> before = scratch.List();
  for (const Case& c : cases) {
    const ProgramResult result = RunProgram(c.arguments);
    EXPECT_EQ(result.Status, c.status) << c.arguments;
    EXPECT_EQ(c.toOutput ? result.Output : result.Errors, c.text) << c.arguments;
    EXPECT_TRUE((c.toOutput ? result.Errors : result.Output).empty()) << c.arguments;
    EXPECT_EQ(scratch.List(), before) << c.arguments << ": nothing written, renamed or served";
    EXPECT_EQ(scratch.Read("REQFIL.IN"), requests) << c.arguments;
  }
}

// The settings that a run serves but reads otherwise than written fail the
// check as a process too, and each line shows what a run uses.
TEST(CommandLineOptions, CheckFailsWhereARunReadsTheSetupOtherwiseThanWritten) {
  struct Case {
    const char* what;
    testing::SetupSpec setup;
    const char* line;
    int status;
  };
  auto with = [](auto change) {
    testing::SetupSpec setup;
    setup.Databases = {{"GEN", "FILES\\", "General files"}};
    change(setup);
    return setup;
  };
  const Case cases[] = {
      {"the usual setup", with([](auto&) {}), "orvatrix: a run would serve REQFIL.IN (1 warning above)\n",
       kCheckWouldServe},
      {"a size limit written 30,000", with([](auto& s) { s.SizeLimit = "30,000"; }),
       "ORVACONF.CFG:9: the size limit \"30,000\" is read as 30, not 30000; a run uses 500 bytes\n",
       kCheckWouldNotServe},
      {"a server directory written without its separator, no such directory",
       with([](auto& s) { s.ServerDir = "server"; }),
       "ORVACONF.CFG:11: the server directory \"server\" is no directory and does not end with \"\\\" or \"/\"; a run "
       "puts its files beside it, as \"serverORVA.LOG\" and \"serverINPUT.TXT\"\n",
       kCheckWouldNotServe},
  };
  for (const Case& c : cases) {
    testing::Scratch scratch;
    scratch.MakeDirectory("FILES");
    scratch.WriteSetup(c.setup);
    scratch.Write("REQFIL.IN", testing::Crlf({"SP REQFIL < N0CALL ", "HELP", "", "/EX"}));
    const ProgramResult result = RunProgram("--check");
    EXPECT_EQ(result.Status, c.status) << c.what;
    EXPECT_NE(result.Output.find(c.line), std::string::npos) << c.what << "\n" << result.Output;
  }
  // A record without the blank after its first "~", as SetupSpec cannot write it.
  testing::Scratch scratch;
  scratch.MakeDirectory("FILES");
  scratch.Write("ORVACONF.CFG", testing::Crlf({"REQFIL", "N0BBS", "", "", "", "", "", "", "20000", "5000", "", "", "1",
                                               "1~GEN ~ FILES\\ ~ General files"}));
  const ProgramResult result = RunProgram("--check");
  EXPECT_EQ(result.Status, kCheckWouldNotServe);
  EXPECT_NE(result.Output.find("a run reads name \"EN\", path \"FILES\\\", description \"General files\", not name "
                               "\"GEN\", path \"FILES\\\"\n"),
            std::string::npos)
      << result.Output;
}

// A text that did not reach its file is a failure, as for any GNU program.
TEST(CommandLineOptions, TextsThatCannotBeWrittenGiveAFailingStatus) {
  testing::Scratch scratch;
  for (const char* arguments : {"--version", "--help", "-V", "--check"}) {
    const ProgramResult full = RunProgram(arguments, "/dev/full");
    EXPECT_EQ(full.Status, kExitOutputFailed) << arguments;
    EXPECT_EQ(full.Errors, "orvatrix: write error: No space left on device\n") << arguments;
  }
}

}  // namespace
}  // namespace orvatrix
