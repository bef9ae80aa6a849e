// SPDX-License-Identifier: GPL-3.0-or-later
// How the file request service cuts its replies into "Split #" messages: the
// counters of one reply and the rule that counts each line before it is written.
#pragma once

#include <cstddef>

#include "reply/ReplyWriter.h"

namespace orvatrix {

inline constexpr ContinuationTexts kFileRequestContinuation = {"Continued in Split #", "Split #", " > ",
                                                               "Continued from Split #"};

// The counters by which the file request service cuts its replies.
struct FileReplyCounter {
  float PartNumber = 1;
  float RunningSize = 0;
  float TrailerAllowance = 0;
  float EstimatedParts = 0;
};

// (file size + trailer allowance) / part size, rounded half to even.
float EstimatedParts(double fileSize, double trailerAllowance, double partSize);

// Counts a line of `lineLength` characters that is about to be written; true when
// a cut is due before it, in which case PartNumber has been increased and
// RunningSize restarted. Called for every line of a sent file, so it is inline.
inline bool CountLineForCut(FileReplyCounter& counter, size_t lineLength, float partSize) {
  counter.RunningSize += static_cast<float>(lineLength);
  if (counter.PartNumber == counter.EstimatedParts && counter.RunningSize + counter.TrailerAllowance > partSize) {
    counter.RunningSize += counter.TrailerAllowance / 2;
  }
  if (counter.RunningSize > partSize) {
    counter.RunningSize = 0;
    counter.PartNumber += 1;
    return true;
  }
  return false;
}

}  // namespace orvatrix
