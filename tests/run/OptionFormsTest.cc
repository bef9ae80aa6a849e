// SPDX-License-Identifier: GPL-3.0-or-later
// The forms of an option that GNU programs accept: a long name shortened to a
// beginning that no other option shares, and a value joined by "=". And the
// server name that names no server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "run/CommandLineOptions.h"
#include "state/ExitStatus.h"
#include "support/ProgramRuns.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

TEST(OptionForms, LongOptionsShortenedOrWithAnAttachedValueReadAsGnuProgramsReadThem) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    ProgramAction action;
    const char* commandLine;
    std::vector<std::string> values;
    const char* problem;
  };
  const Case cases[] = {
      {"--check shortened", {"--ch", "/XFILSRV"}, ProgramAction::Check, "/XFILSRV", {}, ""},
      {"--check to one letter", {"--c"}, ProgramAction::Check, "", {}, ""},
      {"--hand-over with its file after it", {"--hand-over", "outbox/X.IMP"}, ProgramAction::HandOver, "",
       {"outbox/X.IMP"}, ""},
      {"--hand-over=FILE", {"--hand-over=outbox/X.IMP", "/XFILSRV"}, ProgramAction::HandOver, "/XFILSRV",
       {"outbox/X.IMP"}, ""},
      {"--hand-over shortened, its file after it", {"--hand", "F.IMP"}, ProgramAction::HandOver, "", {"F.IMP"}, ""},
      {"--hand-over shortened, with =FILE", {"--ha=F.IMP"}, ProgramAction::HandOver, "", {"F.IMP"}, ""},
      {"a file name that holds '='", {"--hand-over=a=b"}, ProgramAction::HandOver, "", {"a=b"}, ""},
      {"--help shortened", {"--he"}, ProgramAction::Help, "", {}, ""},
      {"--version to one letter", {"--v"}, ProgramAction::Version, "", {}, ""},
      {"a beginning that two options share", {"--h"}, ProgramAction::UsageError, "", {},
       "option '--h' is ambiguous; possibilities: '--hand-over' '--help'"},
      {"a shared beginning with a value", {"--h=F"}, ProgramAction::UsageError, "", {},
       "option '--h' is ambiguous; possibilities: '--hand-over' '--help'"},
      {"an empty value after '='", {"--hand-over="}, ProgramAction::UsageError, "", {}, "--hand-over needs FILE"},
      {"no file after --hand-over", {"--hand"}, ProgramAction::UsageError, "", {}, "--hand-over needs FILE"},
      {"a value for an option that takes none", {"--check=/XFILSRV"}, ProgramAction::UsageError, "", {},
       "option '--check' doesn't allow an argument"},
      {"a value for a shortened option that takes none", {"--ver=2"}, ProgramAction::UsageError, "", {},
       "option '--version' doesn't allow an argument"},
      {"more than the name", {"--checks"}, ProgramAction::UsageError, "", {}, "unknown option '--checks'"},
      {"a short option is never shortened or joined", {"-hV"}, ProgramAction::UsageError, "", {},
       "unknown option '-hV'"},
      {"one dash before a long name", {"-help"}, ProgramAction::UsageError, "", {}, "unknown option '-help'"},
      {"'--=x' names no option", {"--=x"}, ProgramAction::UsageError, "", {}, "unknown option '--=x'"},
      {"a slash alone", {"/"}, ProgramAction::UsageError, "", {}, "'/' names no server (/XNAME)"},
      {"/X and blanks", {"/X", " "}, ProgramAction::UsageError, "", {}, "'/X  ' names no server (/XNAME)"},
      {"/X without a name after --check", {"--check", "/x"}, ProgramAction::UsageError, "", {},
       "'/x' names no server (/XNAME)"},
      {"/X without a name after --hand-over=FILE", {"--hand-over=F", "/X"}, ProgramAction::UsageError, "", {},
       "'/X' names no server (/XNAME)"},
      {"a name of one character", {"/XA"}, ProgramAction::Run, "/XA", {}, ""},
      {"--release alone: every hold file", {"--release"}, ProgramAction::Release, "", {}, ""},
      {"--release of a part size", {"--release", "2000"}, ProgramAction::Release, "", {"2000"}, ""},
      {"--release all of a server", {"--rel", "all", "/XFILSRV"}, ProgramAction::Release, "/XFILSRV", {"all"}, ""},
      {"--release without a value before the server", {"--release", "/XFILSRV"}, ProgramAction::Release,
       "/XFILSRV", {}, ""},
      {"--release=PARTSIZE", {"--release=1.5", "/XFILSRV"}, ProgramAction::Release, "/XFILSRV", {"1.5"}, ""},
      {"--release of no part size", {"--release", "big"}, ProgramAction::UsageError, "", {},
       "'big' is neither the part size of a hold file (2000 for 2000.OUT) nor all"},
      {"--release of a part size no hold file is named by", {"--release", "02000"}, ProgramAction::UsageError, "",
       {}, "'02000' is neither the part size of a hold file (2000 for 2000.OUT) nor all"},
      {"--release of a file name", {"--release=2000.OUT"}, ProgramAction::UsageError, "", {},
       "'2000.OUT' is neither the part size of a hold file (2000 for 2000.OUT) nor all"},
      {"--release of two part sizes", {"--release", "2000", "1500"}, ProgramAction::UsageError, "", {},
       "'1500' is neither an option nor a server name (/XNAME)"},
  };
  for (const Case& c : cases) {
    const ProgramCommand command = ParseProgramArguments(c.arguments);
    EXPECT_EQ(command.Action, c.action) << c.what;
    EXPECT_EQ(command.CommandLine, c.commandLine) << c.what;
    EXPECT_EQ(command.Values, c.values) << c.what;
    EXPECT_EQ(command.Problem, c.problem) << c.what;
  }
}

// The program itself: a shortened option with "=FILE" hands over, and "/X"
// alone touches nothing, not even a request file named ".IN".
TEST(OptionForms, TheProgramHandsOverWithAnAttachedFileAndRefusesAServerWithoutAName) {
  testing::Scratch scratch;
  scratch.WriteSetup({});
  scratch.MakeDirectory("outbox");
  const std::string reply = testing::Crlf({"SP N0CALL < REQFIL", "Hello", "text", "/EX"});
  scratch.Write("REQFIL.OUT", reply);
  scratch.Write(".IN", testing::Crlf({"SP  < N0CALL ", "HELP", "", "/EX"}));
  const std::vector<std::string> before = scratch.List();

  const int refused = testing::WaitFor(testing::StartProgram(scratch.Root(), {"/X"}));
  ASSERT_TRUE(WIFEXITED(refused));
  EXPECT_EQ(WEXITSTATUS(refused), kExitUsage);
  EXPECT_EQ(scratch.List(), before) << "/X alone serves nothing";

  const int handed = testing::WaitFor(testing::StartProgram(scratch.Root(), {"--hand=outbox/REQFIL.IMP"}));
  ASSERT_TRUE(WIFEXITED(handed));
  EXPECT_EQ(WEXITSTATUS(handed), kExitRegular);
  EXPECT_EQ(scratch.Read("outbox/REQFIL.IMP"), reply);
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
}

TEST(OptionForms, VersionNamesTheProgramItsCopyrightItsLicenceAndNoWarrantyAsGnuProgramsDo) {
  const std::vector<std::string> lines = [] {
    std::vector<std::string> split;
    const std::string text = VersionText();
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      split.push_back(text.substr(start, end - start));
    }
    return split;
  }();
  ASSERT_EQ(lines.size(), 5u) << VersionText();
  EXPECT_TRUE(lines[0].starts_with("orvatrix ") && lines[0].find_first_not_of("0123456789.", 9) == std::string::npos)
      << "name and version: " << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Copyright (C) 2026 ")) << lines[1];
  EXPECT_EQ(lines[2], "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.");
  EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
  EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
}

}  // namespace
}  // namespace orvatrix
