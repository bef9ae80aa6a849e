// Hand-overs that die at every writing call in turn: after one undisturbed run of
// the mixed sample BBS, for N = 1, 2, 3, ... a hand-over ends at once at its N-th
// call of one kind, as a crash would; then a run serves a new request, and
// hand-overs go undisturbed, the BBS importing and deleting each hand-over file,
// until one has nothing to give. The BBS must have imported every reply and every
// log entry of the two runs once, whole, as it does when nothing dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/FaultSeam.h"
#include "run/HandOver.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/MixedBbs.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::CrashKind;
using testing::Crlf;
using testing::DyingAt;
using testing::FirstDifference;
using testing::PrepareMixedBbs;
using testing::Scratch;
using testing::SplitCrlf;
using testing::kCrashKinds;
using testing::kMixedBbsServers;

constexpr const char* kHandOverFile = "OUTBOX.IMP";

int HandOverNow(Scratch& scratch, const std::string& server) {
  return HandOver(kHandOverFile, server, scratch.TheDoor(), std::chrono::milliseconds(100));
}

// What the BBS takes from the imported files: each reply message whole, and each
// entry of a request log (a log message's lines after its three header lines,
// without the end line), sorted. A log a killed hand-over left may come with the
// entries of the next run in one message; its entries are the same.
std::vector<std::string> ImportedMessages(const std::string& imported) {
  std::vector<std::string> messages;
  std::vector<std::string> lines;
  for (const std::string& line : SplitCrlf(imported)) {
    lines.push_back(line);
    if (line != "/EX") continue;
    const bool log = lines.size() >= 2 && lines[1].rfind("ORVA log >", 0) == 0;
    if (log) {
      for (size_t k = 3; k + 1 < lines.size(); ++k) messages.push_back(lines[k]);
    } else {
      messages.push_back(Crlf(lines));
    }
    lines.clear();
  }
  if (!lines.empty()) messages.push_back("<torn> " + Crlf(lines));
  std::sort(messages.begin(), messages.end());
  return messages;
}

// A run that serves one more request, exported after the first run.
void ServeAnother(Scratch& scratch, const std::string& server, const std::string& where) {
  scratch.Write(server.empty() ? "REQFIL.IN" : "ITEMS.IN",
                Crlf({"SP REQFIL < K0NEW ", "W", "R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA", "", "/EX"}));
  EXPECT_EQ(scratch.Run(server), kExitRegular) << where << ": the run after the hand-over";
}

// Hands over and lets the BBS import and delete the file, until a hand-over has
// nothing to give; what the BBS imported, in order.
std::string HandOverUntilEmpty(Scratch& scratch, const std::string& server, const std::string& where) {
  std::string imported;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(HandOverNow(scratch, server), kExitRegular) << where << ": hand-over " << round + 1;
    if (!scratch.Exists(kHandOverFile)) break;
    imported += scratch.Read(kHandOverFile);
    std::filesystem::remove(std::filesystem::path(scratch.Root()) / kHandOverFile);
  }
  return imported;
}

TEST(CrashLoop, AHandOverDyingAtEveryStepPutsEveryMessageInAHandOverFileOnce) {
  const auto start = std::chrono::steady_clock::now();
  std::map<std::string, std::map<std::string, int>> points;
  for (const std::string server : kMixedBbsServers) {
    std::map<std::string, std::string> expected;
    std::string expectedImport;
    {
      Scratch scratch;
      PrepareMixedBbs(scratch.Root());
      scratch.Seam.Reset();
      ASSERT_EQ(scratch.Run(server), kExitRegular);
      expectedImport = HandOverUntilEmpty(scratch, server, "undisturbed");
      ServeAnother(scratch, server, "undisturbed");
      expectedImport += HandOverUntilEmpty(scratch, server, "undisturbed");
      expected = BbsFiles(scratch.Root());
      ASSERT_NE(expectedImport.find("/EX\r\n"), std::string::npos) << server << ": the hand-over gives the replies";
    }
    for (const CrashKind& crash : kCrashKinds) {
      int& count = points[server][crash.name];
      for (uint64_t nth = 1;; ++nth) {
        const std::string where =
            "server '" + server + "', hand-over died at " + crash.name + " #" + std::to_string(nth);
        Scratch scratch;
        PrepareMixedBbs(scratch.Root());
        scratch.Seam.Reset();
        ASSERT_EQ(scratch.Run(server), kExitRegular) << where;
        const int died = DyingAt(scratch.Seam, crash.kind, nth, [&] { return HandOverNow(scratch, server); }, crash.torn);
        if (died == kFaultSeamCrashStatus) ++count;
        if (died != kFaultSeamCrashStatus) {
          EXPECT_EQ(died, kExitRegular) << where << ": it makes fewer such calls";
        }
        std::string imported = scratch.Exists(kHandOverFile) ? scratch.Read(kHandOverFile) : "";
        if (!imported.empty()) std::filesystem::remove(std::filesystem::path(scratch.Root()) / kHandOverFile);
        ServeAnother(scratch, server, where);
        imported += HandOverUntilEmpty(scratch, server, where);
        EXPECT_EQ(ImportedMessages(imported), ImportedMessages(expectedImport)) << where;
        EXPECT_EQ(FirstDifference(expected, BbsFiles(scratch.Root())), "") << where;
        if (died != kFaultSeamCrashStatus) break;
      }
    }
  }
  std::printf("hand-over crash loop: %.2f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::printf("%-10s %-13s %7s\n", "server", "call", "points");
  for (const auto& [server, kinds] : points) {
    for (const auto& [kind, count] : kinds) {
      std::printf("%-10s %-13s %7d\n", server.empty() ? "REQFIL" : server.c_str(), kind.c_str(), count);
    }
  }
}

}  // namespace
}  // namespace orvatrix
