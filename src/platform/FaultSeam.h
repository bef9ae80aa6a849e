// A test seam at the door to the host: the N-th call of one kind after the seam
// is armed fails with a chosen errno or ends the process at once as a crash
// would. Every door function of this layer passes through FailsHere right
// before its system call, so a failure takes the same path as a real one.
//
// Disarmed (the program never arms it) the seam costs one counter increment and
// compare per system call. The counters are process-wide and unsynchronised: the
// program has one thread, and tests arm the seam only around a single run.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace orvatrix {

// The kinds of call the seam counts. Journal is the journal's one-record rewrite
// (a pwrite of its own); Pwrite is every other rewrite in place.
enum class DoorCall : uint8_t { Open, Read, Write, Pwrite, Rename, Unlink, Truncate, Lock, Lease, Journal };
constexpr size_t kDoorCallKinds = 10;

// The kind's name as the tests report it ("open", "write", "journal", ...).
const char* DoorCallName(DoorCall kind);

// The status with which an armed crash ends the process (_exit: no destructor
// runs and no buffer is flushed).
constexpr int kFaultSeamCrashStatus = 86;

// Zeroes every count and disarms the seam.
void ResetFaultSeam();

// Arms the `nth` call of `kind` from now (1 is the next one) to fail with
// `osError`, or, with `osError` 0, to end the process with kFaultSeamCrashStatus.
// With `shortFirst`, a write that passes its length to the seam writes only the
// first half of it at the armed call and fails (or crashes) at the next one, as
// a disk that fills up does, or a kill in the middle of a write that the host
// copies in several steps (one it copies at once dies before it is written).
// One call is armed at a time; arming again replaces it.
void ArmFaultSeam(DoorCall kind, uint64_t nth, int osError, bool shortFirst = false);

// Calls of `kind` since the last reset.
uint64_t DoorCallCount(DoorCall kind);

// Whether the armed call has come since the seam was armed.
bool FaultSeamFired();

namespace fault_seam {
struct Counters {
  uint64_t calls[kDoorCallKinds] = {};
  uint64_t armedAt[kDoorCallKinds] = {};  // 0: not armed (a count is never 0 after its increment)
};
extern Counters counters;
bool Fire(DoorCall kind, size_t* length, bool killCanCut);
}  // namespace fault_seam

// True, with errno set, when this call is to fail; does not return when it is to
// crash. The caller then takes its own failure path.
inline bool FailsHere(DoorCall kind) {
  const size_t k = static_cast<size_t>(kind);
  if (++fault_seam::counters.calls[k] != fault_seam::counters.armedAt[k]) return false;
  return fault_seam::Fire(kind, nullptr, false);
}

// The same for a write of `length` (bytes, or pieces of a gathered write), which
// a short write halves; `killCanCut` when the host copies it in several steps.
inline bool FailsHere(DoorCall kind, size_t& length, bool killCanCut) {
  const size_t k = static_cast<size_t>(kind);
  if (++fault_seam::counters.calls[k] != fault_seam::counters.armedAt[k]) return false;
  return fault_seam::Fire(kind, &length, killCanCut);
}

}  // namespace orvatrix
