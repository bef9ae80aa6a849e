// Runs of the program killed with SIGKILL at random moments, each followed by the
// next run, must leave every reply whole and none doubled: the outputs of the
// killed-and-recovered runs equal those of one undisturbed run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with every digit turned into "#", so that dates and times of the runs
// compare equal; the calls and subjects that tell messages apart hold letters.
std::string WithoutDigits(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '#';
  }
  return text;
}

// The outputs of a finished series of runs.
std::string Outcome(const fs::path& dir) {
  std::string all;
  for (const char* name : {"REQFIL.OUT", "2000.OUT", "SERVER/ORVA.LOG"}) {
    all += std::string("== ") + name + "\n" + WithoutDigits(ReadHost(dir / name));
  }
  return all;
}

// The messages of an output file by the call in their send line, in order.
std::map<std::string, std::vector<std::string>> MessagesByCall(const std::string& output) {
  std::map<std::string, std::vector<std::string>> messages;
  std::istringstream lines(output);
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

std::map<std::string, std::vector<std::string>> AllMessages(const fs::path& dir) {
  return MessagesByCall(ReadHost(dir / "REQFIL.OUT") + ReadHost(dir / "2000.OUT"));
}

std::string RequestFile(int count) {
  const char* subjects[] = {"GET D1 README.TXT", "W", "W HAM", "FIND ANTENNA", "D1 PACKET.TXT",
                            "INFO", "GET HAM TOOL.EXE", "GET HAM PROG.ZIA", "HELLO", "GET D1 NOSUCH.TXT"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string call = "K";
    for (int rest = i, letter = 0; letter < 4; ++letter, rest /= 26) call += static_cast<char>('A' + rest % 26);
    const char* home = i % 7 == 0 ? "HOLD.#NEENG.MA.USA.NA" : "W1BBS.#NEENG.MA.USA.NA";
    text += "SP REQFIL < " + call + " \r\n" + subjects[i % 10] + "\r\nR:941231/2359Z @:" + home + "\r\n\r\nhi\r\n/EX\r\n";
  }
  return text;
}

void PrepareBbs(const fs::path& dir, const std::string& requests) {
  fs::copy(fs::path(ORVATRIX_SOURCE_DIR) / "examples/demo", dir, fs::copy_options::recursive);
  fs::remove(dir / "SERVER/ROTATE.TRL");  // taglines would differ between reruns of a message
  std::ofstream(dir / "ORVAPART.CFG", std::ios::binary) << "HOLD. 2000 HOLD\r\n";
  std::ofstream(dir / "REQFIL.IN", std::ios::binary) << requests;
}

pid_t Start(const fs::path& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::unsetenv("ORVATRIX_CALLBOOK");
    ::execl(ORVATRIX_PROGRAM, ORVATRIX_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(121);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(KillTable, KilledRunsLoseTearAndDoubleNothing) {
  constexpr int kRequests = 2000;
  // ORVATRIX_KILL_COUNT lowers the count where the program runs slowly (sanitizers).
  const char* wanted = std::getenv("ORVATRIX_KILL_COUNT");
  const int kKillsWanted = wanted ? std::max(1, std::atoi(wanted)) : 200;
  const std::string requests = RequestFile(kRequests);

  Scratch scratch;
  const fs::path reference = fs::path(scratch.Root()) / "reference";
  PrepareBbs(reference, requests);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(reference)), 0);
  const auto runTime = std::chrono::steady_clock::now() - start;
  const std::string expected = Outcome(reference);
  const auto expectedMessages = AllMessages(reference);
  ASSERT_EQ(expectedMessages.size(), static_cast<size_t>(kRequests)) << "every request is answered";

  std::mt19937 random(20261223);
  // A resumed run has less left to do, so the kills come early in a run.
  const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 6 / 10 + 1;
  std::uniform_int_distribution<long> delay(0, maxDelay);
  int kills = 0, series = 0, lost = 0, torn = 0, doubled = 0;
  while (kills < kKillsWanted) {
    const fs::path dir = fs::path(scratch.Root()) / ("series" + std::to_string(series++));
    PrepareBbs(dir, requests);
    // Up to ten kills in a row on one request file, then a run that may finish.
    for (int attempt = 0;; ++attempt) {
      const pid_t pid = Start(dir);
      if (attempt < 10 && kills < kKillsWanted) {
        ::usleep(static_cast<useconds_t>(delay(random)));
        if (::kill(pid, SIGKILL) == 0) {
          const int status = Wait(pid);
          if (WIFSIGNALED(status)) ++kills;
          continue;
        }
      }
      ASSERT_EQ(Wait(pid), 0) << "series " << series;
      break;
    }
    const auto got = AllMessages(dir);
    for (const auto& [call, messages] : expectedMessages) {
      const auto found = got.find(call);
      const size_t have = found == got.end() ? 0 : found->second.size();
      if (have < messages.size()) ++lost;
      if (have > messages.size()) ++doubled;
    }
    if (got.count("<torn>")) ++torn;
    EXPECT_EQ(Outcome(dir), expected) << "series " << series;
    fs::remove_all(dir);
  }
  std::printf("one undisturbed run: %.3f s\n", std::chrono::duration<double>(runTime).count());
  std::printf("kill table: %d kills in %d series over %d requests; lost %d, torn %d, doubled %d\n", kills, series,
              kRequests, lost, torn, doubled);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(doubled, 0);
}

}  // namespace
}  // namespace orvatrix
