// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ProgramRuns.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvatrix::testing {

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithoutDigits(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '#';
  }
  return text;
}

std::map<std::string, std::vector<std::string>> MessagesByCall(const std::string& text) {
  std::map<std::string, std::vector<std::string>> messages;
  std::istringstream lines(text);
  std::string line, current, call;
  while (std::getline(lines, line)) {
    if (call.empty() && line.rfind("SP ", 0) == 0) call = line.substr(3, line.find(' ', 3) - 3);
    current += line + "\n";
    if (line == "/EX\r") {
      messages[call].push_back(current);
      current.clear();
      call.clear();
    }
  }
  if (!current.empty()) messages["<torn>"].push_back(current);
  return messages;
}

std::string RequestMessages(int first, int count, bool someHeld) {
  const char* subjects[] = {"GET D1 README.TXT", "W", "W HAM", "FIND ANTENNA", "D1 PACKET.TXT",
                            "INFO", "GET HAM TOOL.EXE", "GET HAM PROG.ZIA", "HELLO", "GET D1 NOSUCH.TXT"};
  std::string text;
  for (int i = first; i < first + count; ++i) {
    std::string call = "K";
    for (int rest = i, letter = 0; letter < 4; ++letter, rest /= 26) call += static_cast<char>('A' + rest % 26);
    const char* home = someHeld && i % 7 == 0 ? "HOLD.#NEENG.MA.USA.NA" : "W1BBS.#NEENG.MA.USA.NA";
    text += "SP REQFIL < " + call + " \r\n" + subjects[i % 10] + "\r\nR:941231/2359Z @:" + home + "\r\n\r\nhi\r\n/EX\r\n";
  }
  return text;
}

pid_t StartProgram(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                   const std::filesystem::path* errors, uid_t uid) {
  std::vector<const char*> argv{ORVATRIX_PROGRAM};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    const int devNull = ::open("/dev/null", O_WRONLY);
    const int errorFd = errors ? ::open(errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : devNull;
    ::dup2(errors ? errorFd : devNull, 1);
    ::dup2(errorFd, 2);
    ::unsetenv("ORVATRIX_CALLBOOK");
    if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(122);
    ::execv(ORVATRIX_PROGRAM, const_cast<char* const*>(argv.data()));
    ::_exit(121);
  }
  return pid;
}

bool ProgramRunsAs(uid_t uid) {
  const int status = WaitFor(StartProgram("/", {"--version"}, nullptr, uid));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace orvatrix::testing
