#include "platform/FaultSeam.h"

#include <unistd.h>

namespace orvatrix {

namespace fault_seam {

Counters counters;

namespace {
int armedError = 0;
bool shortFirst = false;
bool fired = false;
}  // namespace

bool Fire(DoorCall kind, size_t* length, bool killCanCut) {
  const size_t k = static_cast<size_t>(kind);
  counters.armedAt[k] = 0;
  if (shortFirst && length != nullptr && *length > 1 && (armedError != 0 || killCanCut)) {
    *length /= 2;
    shortFirst = false;
    counters.armedAt[k] = counters.calls[k] + 1;
    return false;
  }
  fired = true;
  if (armedError == 0) ::_exit(kFaultSeamCrashStatus);
  errno = armedError;
  return true;
}

}  // namespace fault_seam

const char* DoorCallName(DoorCall kind) {
  static const char* const kNames[kDoorCallKinds] = {"open",   "read",     "write", "pwrite", "rename",
                                                     "unlink", "truncate", "lock",  "lease",  "journal"};
  return kNames[static_cast<size_t>(kind)];
}

void ResetFaultSeam() {
  fault_seam::counters = fault_seam::Counters{};
  fault_seam::armedError = 0;
  fault_seam::shortFirst = false;
  fault_seam::fired = false;
}

void ArmFaultSeam(DoorCall kind, uint64_t nth, int osError, bool shortFirst) {
  for (uint64_t& armed : fault_seam::counters.armedAt) armed = 0;
  fault_seam::counters.armedAt[static_cast<size_t>(kind)] = fault_seam::counters.calls[static_cast<size_t>(kind)] + nth;
  fault_seam::armedError = osError;
  fault_seam::shortFirst = shortFirst;
  fault_seam::fired = false;
}

uint64_t DoorCallCount(DoorCall kind) { return fault_seam::counters.calls[static_cast<size_t>(kind)]; }

bool FaultSeamFired() { return fault_seam::fired; }

}  // namespace orvatrix
