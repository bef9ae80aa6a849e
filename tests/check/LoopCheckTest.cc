// --check about the loop with the BBS: a lock held by a live run is a run in
// progress, and its claimed file is that run's.
#include "check/LoopCheck.h"

#include <gtest/gtest.h>

#include "check/SetupCheck.h"
#include "platform/StateFiles.h"
#include "run/Recovery.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(LoopCheck, ALockHeldByALiveRunIsARunInProgress) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write(".REQFIL.IN.work", Crlf({"SP REQFIL < A ", "HELLO", "/EX"}));
  scratch.Write(".REQFIL.lock", "");
  auto linesOf = [&] { return FormatCheckReport(CheckSetup(scratch.TheHost, "")); };
  const std::string killed = linesOf();
  EXPECT_NE(killed.find(".REQFIL.IN.work: left by an earlier run (killed"), std::string::npos) << killed;
  EXPECT_EQ(killed.find("serving now"), std::string::npos) << killed;

  FileLock run;
  ASSERT_TRUE(run.TryAcquire(".REQFIL.lock"));
  const std::string live = linesOf();
  EXPECT_NE(live.find(".REQFIL.lock: held: a run of REQFIL is serving now; a second run ends untouched (exit status 4)"),
            std::string::npos)
      << live;
  EXPECT_NE(live.find(".REQFIL.IN.work: claimed by the run that is serving now"), std::string::npos) << live;
  run.Release();
  EXPECT_TRUE(run.TryAcquire(".REQFIL.lock")) << "the check leaves the lock free";
}

}  // namespace
}  // namespace orvatrix
