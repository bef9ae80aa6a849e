// SPDX-License-Identifier: GPL-3.0-or-later
// The README, the manual page and --help tell the same: every exit status,
// every option, every file name and every environment variable the program
// reads appears in all three, and neither the manual page nor the README
// documents an exit status or an option that the program does not have. The
// names are taken from --help (whose usage lines come from the option table)
// and from the manual page's FILES, the statuses from the program's constants.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/SetupCheck.h"
#include "run/CommandLineOptions.h"
#include "state/ExitStatus.h"

namespace orvatrix {
namespace {

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(ORVATRIX_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words of a macro line, a quoted word kept whole.
std::vector<std::string> MacroWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// The manual page as a reader sees it, near enough to find names in: font
// macros joined as they print, section headings as "#SH NAME" lines.
std::string ManualText(const std::string& roff) {
  std::string text;
  std::istringstream lines(roff);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".\\\"")) continue;
    if (line.starts_with(".")) {
      const std::vector<std::string> words = MacroWords(line);
      const std::string macro = words.front();
      std::string joined;
      const bool alternating = macro.size() == 3 && macro != ".SH" && macro != ".SS" && macro != ".TH";
      for (size_t i = 1; i < words.size(); ++i) joined += (i > 1 && !alternating ? " " : "") + words[i];
      if (macro == ".SH") joined = "#SH " + joined;
      else if (macro != ".B" && macro != ".I" && macro != ".SS" && !alternating) joined.clear();
      line = joined;
    }
    text += line + "\n";
  }
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) ReplaceAll(text, font, "");
  ReplaceAll(text, "\\-", "-");
  ReplaceAll(text, "\\e", "\\");
  ReplaceAll(text, "\\(dq", "\"");
  ReplaceAll(text, "\\(co", "(C)");
  ReplaceAll(text, "\\&", "");
  return text;
}

// The text of one "#SH" section of the manual page.
std::string ManualSection(const std::string& manual, const std::string& name) {
  const size_t start = manual.find("#SH " + name + "\n");
  if (start == std::string::npos) return "";
  const size_t end = manual.find("#SH ", start + 4);
  return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The part of a text between a line that begins with `from` and the next that
// begins with `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern, int group = 0) {
  std::set<std::string> found;
  const std::regex expression(pattern, std::regex::multiline);
  for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) found.insert((*it)[group]);
  return found;
}

// A name as the three write it alike: "REQ<n>.TRL", "REQn.TRL".
std::string Plain(std::string text) {
  std::erase(text, '<');
  std::erase(text, '>');
  return text;
}

bool HasWord(const std::string& text, const std::string& word) {
  const std::regex escaped(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_search(text, std::regex("(^|[^-\\w.])" + std::regex_replace(word, escaped, "\\$&") + "($|[^-\\w])"));
}

struct Documents {
  std::string Readme = Plain(SourceFile("README.md"));
  std::string Manual = ManualText(SourceFile("man/orvatrix.1"));
  std::string Help = HelpText();
};

const std::set<int> kStatuses = {kExitRegular,     kExitErrorHandled, kExitSetupUnreadable, kExitKeptForLater,
                                 kExitServerBusy,  kExitUsage,        kExitOutputFailed,    kCheckWouldServe,
                                 kCheckWouldNotServe};

TEST(DocumentationAgreement, TheExitStatusesAreTheProgramsInAllThree) {
  const Documents docs;
  std::set<int> readme, manual, help;
  for (const std::string& n : Matches(docs.Readme, R"(^\| (\d+) \|)", 1)) readme.insert(std::stoi(n));
  for (const std::string& n : Matches(ManualSection(docs.Manual, "EXIT STATUS"), R"(^(\d+)$)", 1)) {
    manual.insert(std::stoi(n));
  }
  for (const std::string& n : Matches(docs.Help, R"(^  (\d+)  |Exit status (\d+):)", 1)) {
    if (!n.empty()) help.insert(std::stoi(n));
  }
  for (const std::string& n : Matches(docs.Help, R"(Exit status (\d+):)", 1)) help.insert(std::stoi(n));
  EXPECT_EQ(readme, kStatuses) << "the README's table of exit statuses";
  EXPECT_EQ(manual, kStatuses) << "the manual page's EXIT STATUS";
  EXPECT_EQ(help, kStatuses) << "--help";
}

TEST(DocumentationAgreement, EveryOptionIsInAllThreeAndTheManualPageHasNoOther) {
  const Documents docs;
  const std::string usage = docs.Help.substr(0, docs.Help.find("\n\n"));
  std::set<std::string> options = Matches(usage, R"(--[a-z][a-z-]*)");
  const std::set<std::string> shortForms = Matches(docs.Help, R"(^  (-[A-Za-z]), --)", 1);
  options.insert(shortForms.begin(), shortForms.end());
  ASSERT_GE(options.size(), 6u) << usage;
  for (const std::string& option : options) {
    EXPECT_TRUE(HasWord(docs.Readme, option)) << option << " is not in the README";
    EXPECT_TRUE(HasWord(docs.Manual, option)) << option << " is not in the manual page";
    EXPECT_TRUE(HasWord(docs.Help, option)) << option << " is not in --help";
  }
  // What the manual page shows as an option is one, or a beginning of one.
  const std::string shown = ManualSection(docs.Manual, "SYNOPSIS") + ManualSection(docs.Manual, "OPTIONS");
  for (const std::string& word : Matches(shown, R"(--[a-z][a-z-]*|(^|[^-\w])-[A-Za-z](?![\w-]))")) {
    const std::string option = word.substr(word.find('-'));
    bool known = false;
    for (const std::string& real : options) known = known || (option.size() > 2 && real.starts_with(option)) || real == option;
    EXPECT_TRUE(known) << "the manual page shows " << option << ", which the program does not have";
  }
}

TEST(DocumentationAgreement, EveryFileNameAndVariableIsInAllThree) {
  const Documents docs;
  const std::string fileName = R"(\.?[A-Z][A-Za-z<>]*(\.[A-Za-z<>]+)+)";
  std::set<std::string> names = Matches(Between(docs.Help, "Files in the working directory:", "Environment:"), fileName);
  const std::string manualFiles = Between(ManualSection(docs.Manual, "FILES"), "In the working directory", "\nInstalled\n");
  for (const std::string& name : Matches(manualFiles, "(^|[ (,])(" + fileName + ")", 2)) {
    names.insert(name);
  }
  // The names of the database directory, which have no extension.
  names.insert({"INDEX", "UPL", "outbox/"});
  ASSERT_GE(names.size(), 25u);
  for (std::string name : names) {
    name = Plain(name);
    EXPECT_NE(docs.Readme.find(name), std::string::npos) << name << " is not in the README";
    EXPECT_NE(docs.Manual.find(name), std::string::npos) << name << " is not in the manual page";
    EXPECT_NE(Plain(docs.Help).find(name), std::string::npos) << name << " is not in --help";
  }
  const std::set<std::string> variables = Matches(Between(docs.Help, "Environment:", "Exit status"), R"(^  ([A-Z_]+) )", 1);
  ASSERT_GE(variables.size(), 3u);
  for (const std::string& variable : variables) {
    EXPECT_TRUE(HasWord(docs.Readme, variable)) << variable << " is not in the README";
    EXPECT_TRUE(HasWord(ManualSection(docs.Manual, "ENVIRONMENT"), variable))
        << variable << " is not in the manual page's ENVIRONMENT";
  }
}

}  // namespace
}  // namespace orvatrix
