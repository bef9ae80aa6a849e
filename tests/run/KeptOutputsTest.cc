// SPDX-License-Identifier: GPL-3.0-or-later
// A run keeps the output file and the request log open from one request to the
// next, and its journal takes their lengths from what it wrote to them instead
// of asking the host. These runs put on the lengths what could lead that
// bookkeeping astray: a reply part of which had reached the file before it was
// cut back to go as 7plus, and held replies written to a file of their own
// between replies to the output. (A failure that gives up a reply right after a
// finished one is among the fault loop's points.)
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/FaultSeam.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/MixedBbs.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::BbsFiles;
using testing::Crlf;
using testing::FirstDifference;
using testing::RunDyingAt;
using testing::Scratch;

std::string Message(const std::string& subject, const std::string& home) {
  return Crlf({"SP REQFIL < N0CALL ", subject, "R:941231/2359Z @:" + home, "/EX"});
}

// A text file whose NUL, past the first block the sender reads, shows only
// after more than the write buffer of its text went to the output: the reply
// is cut back in the file and sent as 7plus.
std::string TextWithLateNul() {
  std::string text;
  for (int line = 0; text.size() < 1536 * 1024; ++line) text += "Line " + std::to_string(line) + " of text\r\n";
  return text + std::string(1, '\0') + "\r\nthe end\r\n";
}

void PrepareServer(Scratch& scratch) {
  testing::SetupSpec spec;
  spec.ServerDir = "SERVER\\";
  spec.SizeLimit = "9000000";
  spec.PartSize = "40000";
  spec.Databases = {{"D1", "FILES\\", "General files"}};
  scratch.WriteSetup(spec);
  scratch.Write("ORVAPART.CFG", "HELD. 1500 HOLD\r\n");
  scratch.Write("SERVER/ORVATRIX.TRL", "73 de N0BBS\r\n");
  scratch.Write("FILES/README.TXT", "Welcome.\r\nSend W for the list.\r\n");
  scratch.Write("FILES/MIXED.TXT", TextWithLateNul());
  // The 7plus parts carry the file's date: every copy gets the same one.
  const std::filesystem::path mixed = std::filesystem::path(scratch.Root()) / "FILES/MIXED.TXT";
  std::filesystem::last_write_time(mixed, std::filesystem::file_time_type{});
  const std::string local = "W1BBS.#NEENG.MA.USA.NA", held = "HELD.#NEENG.MA.USA.NA";
  // After the cut back a reply to the output, then held ones among others.
  scratch.Write("REQFIL.IN", Message("GET D1 README.TXT", local) + Message("GET D1 MIXED.TXT", local) +
                                 Message("W", local) + Message("GET D1 README.TXT", held) +
                                 Message("GET D1 MIXED.TXT", held) + Message("HELLO SERVER", local) +
                                 Message("W D1", held) + Message("GET D1 README.TXT", local));
}

std::map<std::string, std::string> Undisturbed() {
  Scratch scratch;
  PrepareServer(scratch);
  scratch.Seam.Reset();
  EXPECT_EQ(scratch.Run(), kExitRegular);
  return BbsFiles(scratch.Root());
}

TEST(KeptOutputs, ARunKilledAtAnyJournalRecordIsFinishedAsOneUndisturbedRun) {
  // Killed before its N-th record, a run leaves the one before, whose lengths
  // came from the open files: the next run cuts the outputs back to them and
  // serves on. A length too long leaves a reply doubled, one too short loses
  // a reply or tears one.
  const std::map<std::string, std::string> expected = Undisturbed();
  ASSERT_TRUE(expected.count("1500.OUT")) << "the held replies have their file";
  ASSERT_NE(expected.at("REQFIL.OUT").find("go_7+."), std::string::npos) << "the file with the NUL goes as 7plus";
  int points = 0;
  for (uint64_t nth = 1;; ++nth) {
    Scratch scratch;
    PrepareServer(scratch);
    if (RunDyingAt(scratch, "", DoorCall::Pwrite, nth) != kFaultSeamCrashStatus) break;
    ++points;
    EXPECT_EQ(scratch.Run(), kExitRegular) << "killed at journal record " << nth;
    EXPECT_EQ(FirstDifference(expected, BbsFiles(scratch.Root())), "") << "killed at journal record " << nth;
  }
  EXPECT_GE(points, 9) << "a record before each message and the first";
}

}  // namespace
}  // namespace orvatrix
