// SPDX-License-Identifier: GPL-3.0-or-later
// The power-cut model the loops stand on: what a sync made durable survives the
// cut, whatever the file's name is by then; the rest falls back, cut off or as
// zero bytes; names, and cuts made by truncate, stay as done.
#include "support/PowerCut.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/FileSystem.h"
#include "support/Scratch.h"

namespace orvatrix::testing {
namespace {

TEST(PowerCutModel, WhatASyncMadeDurableSurvivesAndTheRestFallsBack) {
  struct Case {
    const char* what;
    std::function<void(Door&)> run;
    const char* file;  // where to look after the cut
    std::string cut, zeros;
    std::string names = cut;  // when names no directory sync covered are undone as well
  };
  const std::string missing = "<missing ";
  const Case cases[] = {
      {"appended, never synced", [](Door& d) { AppendToFile(d, "A.TXT", "new\r\n"); }, "A.TXT", "old\r\n",
       "old\r\n" + std::string(5, '\0')},
      {"appended, synced, appended again",
       [](Door& d) {
         AppendToFile(d, "A.TXT", "one\r\n");
         SyncFileBytes(d, "A.TXT");
         AppendToFile(d, "A.TXT", "two\r\n");
       },
       "A.TXT", "old\r\none\r\n", "old\r\none\r\n" + std::string(5, '\0')},
      {"renamed after its write: the inode falls back under its new name",
       [](Door& d) {
         AppendToFile(d, "A.TXT", "new\r\n");
         RenameFile(d, "A.TXT", "B.TXT");
       },
       "B.TXT", "old\r\n", "old\r\n" + std::string(5, '\0'), missing + "B.TXT>"},
      {"a record rewritten in place after its sync comes back",
       [](Door& d) {
         OverwriteFileStart(d, "A.TXT", "ONE");
         SyncFileBytes(d, "A.TXT");
         OverwriteFileStart(d, "A.TXT", "TWO");
       },
       "A.TXT", "ONE\r\n", "ONE\r\n"},
      {"cut after its sync: the cut stays",
       [](Door& d) {
         AppendToFile(d, "A.TXT", "new\r\n");
         SyncFileBytes(d, "A.TXT");
         TruncateFile(d, "A.TXT", 2);
       },
       "A.TXT", "ol", "ol"},
      {"a new file, synced",
       [](Door& d) {
         AppendToFile(d, "N.TXT", "x\r\n");
         SyncFileBytes(d, "N.TXT");
       },
       "N.TXT", "x\r\n", "x\r\n", missing + "N.TXT>"},
      {"a new file, never synced", [](Door& d) { AppendToFile(d, "N.TXT", "x\r\n"); }, "N.TXT", "",
       std::string(3, '\0'), missing + "N.TXT>"},
      {"a new file, its bytes and its directory synced",
       [](Door& d) {
         AppendToFile(d, "N.TXT", "x\r\n");
         SyncFileBytes(d, "N.TXT");
         SyncFile(d, ".");
       },
       "N.TXT", "x\r\n", "x\r\n", "x\r\n"},
      {"deleted, its directory never synced", [](Door& d) { DeleteFile(d, "A.TXT"); }, "A.TXT", missing + "A.TXT>",
       missing + "A.TXT>", "old\r\n"},
      {"a file only read and synced is as it was", [](Door& d) { SyncFileBytes(d, "A.TXT"); }, "A.TXT", "old\r\n",
       "old\r\n"},
  };
  for (const Case& c : cases) {
    for (const PowerCutModel model : kPowerCutModels) {
      Scratch scratch;
      scratch.Write("A.TXT", "old\r\n");
      scratch.Power.StartTracking();
      c.run(scratch.TheDoor());
      scratch.Power.Cut(model);
      const std::string& expected =
          model == PowerCutModel::Cut ? c.cut : model == PowerCutModel::Zeros ? c.zeros : c.names;
      EXPECT_EQ(scratch.Read(c.file), expected) << c.what << ", model " << PowerCutModelName(model);
    }
  }
}

// Names stay as done in the models cut and zeros; a directory sync makes them
// durable for the model that undoes the rest.
TEST(PowerCutModel, ADeletedFileStaysDeletedAndADirectorySyncMakesNamesDurable) {
  Scratch scratch;
  scratch.Write("A.TXT", "old\r\n");
  scratch.Power.StartTracking();
  Door& door = scratch.TheDoor();
  AppendToFile(door, "A.TXT", "new\r\n");
  RenameFile(door, "A.TXT", "B.TXT");
  AppendToFile(door, "C.TXT", "c\r\n");
  SyncFile(door, ".");
  DeleteFile(door, "B.TXT");
  EXPECT_EQ(scratch.Power.NamesNotSynced(), std::vector<std::string>{"unlink B.TXT"});
  scratch.Power.Cut(PowerCutModel::Cut);
  EXPECT_FALSE(scratch.Exists("B.TXT"));
  EXPECT_FALSE(scratch.Exists("A.TXT"));
  EXPECT_EQ(scratch.Read("C.TXT"), "") << "its name was synced, its bytes were not";

  Scratch undone;
  undone.Write("A.TXT", "old\r\n");
  undone.Power.StartTracking();
  AppendToFile(undone.TheDoor(), "A.TXT", "new\r\n");
  SyncFileBytes(undone.TheDoor(), "A.TXT");
  RenameFile(undone.TheDoor(), "A.TXT", "B.TXT");
  SyncFile(undone.TheDoor(), ".");
  DeleteFile(undone.TheDoor(), "B.TXT");
  undone.Power.Cut(PowerCutModel::CutAndNames);
  EXPECT_EQ(undone.Read("B.TXT"), "old\r\nnew\r\n") << "the delete undone, the synced rename and bytes kept";
  EXPECT_FALSE(undone.Exists("A.TXT"));
}

TEST(PowerCutModel, ATornInPlaceWriteLeavesItsFirst32BytesAndEndsTheProcess) {
  Scratch scratch;
  const std::string old(64, 'o'), written(64, 'n');
  scratch.Write("R.TXT", old);
  scratch.Power.StartTracking();
  const int status = PowerGoesAt(scratch.Seam, scratch.Power, PowerCutModel::Cut, DoorCall::Pwrite, 1,
                                 [&] {
                                   OverwriteFileStart(scratch.TheDoor(), "R.TXT", written);
                                   return 0;
                                 },
                                 true);
  EXPECT_EQ(status, kFaultSeamCrashStatus);
  EXPECT_EQ(scratch.Read("R.TXT"), written.substr(0, 32) + old.substr(32));
}

}  // namespace
}  // namespace orvatrix::testing
