// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-overs that die at every writing call in turn: after one undisturbed run of
// the mixed sample BBS, for N = 1, 2, 3, ... a hand-over ends at once at its N-th
// call of one kind, as a crash would; then a run serves a new request, and
// hand-overs go undisturbed, the BBS importing and deleting each hand-over file,
// until one has nothing to give. The BBS must have imported every reply and every
// log entry of the two runs once, whole, as it does when nothing dies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/FaultSeam.h"
#include "state/ExitStatus.h"
#include "support/MixedBbs.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::CountMessages;
using testing::CrashKind;
using testing::DyingAt;
using testing::FirstDifference;
using testing::HandOverNow;
using testing::HandOverUntilEmpty;
using testing::PrepareMixedBbs;
using testing::Scratch;
using testing::ServeAnother;
using testing::kCrashKinds;
using testing::kHandOverFile;
using testing::kMixedBbsServers;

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
        EXPECT_EQ(CountMessages(imported), CountMessages(expectedImport)) << where;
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
