// --check about the loop with the BBS: a lock held by a live run is a run in
// progress, and its claimed file is that run's.
#include "check/LoopCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  auto linesOf = [&] { return FormatCheckReport(CheckSetup(scratch.TheDoor(), "")); };
  const std::string killed = linesOf();
  EXPECT_NE(killed.find(".REQFIL.IN.work: left by an earlier run (killed"), std::string::npos) << killed;
  EXPECT_EQ(killed.find("serving now"), std::string::npos) << killed;

  FileLock run;
  ASSERT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock"));
  const std::string live = linesOf();
  EXPECT_NE(live.find(".REQFIL.lock: held: a run of REQFIL is serving now; a second run ends untouched (exit status 4)"),
            std::string::npos)
      << live;
  EXPECT_NE(live.find(".REQFIL.IN.work: claimed by the run that is serving now"), std::string::npos) << live;
  run.Release();
  EXPECT_TRUE(run.TryAcquire(scratch.TheDoor(), ".REQFIL.lock")) << "the check leaves the lock free";
}

TEST(LoopCheck, TheHandOverFilesDirectoryMustBeWritable) {
  Scratch scratch;
  scratch.WriteSetup({});
  auto check = [&] { return FormatCheckReport(CheckSetup(scratch.TheDoor(), "")); };
  scratch.SetEnvironment("ORVATRIX_HAND_OVER", "outbox/REQFIL.IMP");
  scratch.Write("outbox", "a file where the directory must be");
  const std::string text = check();
  EXPECT_NE(text.find("outbox/: the hand-over file's directory: this user cannot write it"), std::string::npos)
      << text;
  std::filesystem::remove(scratch.Root() + "/outbox");
  scratch.MakeDirectory("outbox");
  EXPECT_EQ(check().find("the hand-over file's directory"), std::string::npos);
}

}  // namespace
}  // namespace orvatrix
