// SPDX-License-Identifier: GPL-3.0-or-later
// The fault seam: a door over another door whose N-th call of one kind, counted
// from when it is armed, fails with a chosen errno or ends the process at once
// as a crash would. Every file call of the system passes through the door, so a
// failure injected here takes the same path as a real one. Disarmed it only
// counts the calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/Door.h"

namespace orvatrix {

// The status with which an armed crash ends the process (_exit: no destructor
// runs and no buffer is flushed).
constexpr int kFaultSeamCrashStatus = 86;

class FaultSeam : public DoorWrapper {
 public:
  explicit FaultSeam(Door& target) : DoorWrapper(target) {}

  // Zeroes every count and disarms the seam.
  void Reset();

  // Arms the `nth` call of `kind` from now (1 is the next one) to fail with
  // `osError`, or, with `osError` 0, to end the process with kFaultSeamCrashStatus.
  // With `shortFirst`, a write writes only the first half of its bytes (or of
  // its pieces) at the armed call and fails (or crashes) at the next one, as a
  // disk that fills up does, or a kill in the middle of a write that the host
  // copies in several steps (one it copies at once dies before it is written).
  // One call is armed at a time; arming again replaces it.
  void Arm(DoorCall kind, uint64_t nth, int osError, bool shortFirst = false);

  // What an armed crash does before it ends the process, for a layer below the
  // seam that models what the host would have kept (a machine whose power
  // goes); Reset drops it.
  void BeforeCrash(std::function<void()> fallback) { beforeCrash_ = std::move(fallback); }

  // Calls of `kind` since the last reset.
  uint64_t Calls(DoorCall kind) const { return calls_[static_cast<size_t>(kind)]; }

  // Whether the armed call has come since the seam was armed.
  bool Fired() const { return fired_; }

  int Open(const std::string& path, int flags) override;
  ssize_t Read(int fd, void* into, size_t size) override;
  ssize_t ReadAt(int fd, void* into, size_t size, uint64_t offset) override;
  ssize_t Write(int fd, const void* from, size_t size) override;
  ssize_t WriteGathered(int fd, const iovec* pieces, int count) override;
  ssize_t WriteAt(int fd, const void* from, size_t size, uint64_t offset) override;
  int Sync(int fd) override;
  int SyncData(int fd) override;
  int StartWriteBack(int fd) override;
  int StatOpen(int fd, struct stat& info) override;
  int StatPath(const std::string& path, struct stat& info, bool followLinks) override;
  int StatInDirectory(int directoryFd, const char* name, struct stat& info) override;
  int Access(const std::string& path, int mode) override;
  int TruncateOpen(int fd, uint64_t length) override;
  int TruncatePath(const std::string& path, uint64_t length) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  ssize_t ReadDirectory(int directoryFd, DirectoryBatch& batch) override;
  int Lock(int fd, int operation) override;
  int Lease(int fd, int type) override;

 private:
  // True, with errno set, when this call is to fail; does not return when it is
  // to crash. `length`, when given, is what a short write halves; `killCanCut`
  // when the host copies it in several steps.
  bool FailsHere(DoorCall kind, size_t* length = nullptr, bool killCanCut = false);

  std::array<uint64_t, kDoorCallKinds> calls_{};
  std::array<uint64_t, kDoorCallKinds> armedAt_{};  // 0: not armed (a count is never 0 after its increment)
  int armedError_ = 0;
  bool shortFirst_ = false;
  bool fired_ = false;
  std::function<void()> beforeCrash_;
};

}  // namespace orvatrix
