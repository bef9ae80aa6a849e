// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/FileReplyCounter.h"

#include "text/NumberText.h"

namespace orvatrix {

float EstimatedParts(double fileSize, double trailerAllowance, double partSize) {
  const float total = ToSingle(fileSize) + ToSingle(trailerAllowance);
  return ToSingle(static_cast<double>(RoundHalfEven(total / ToSingle(partSize))));
}

}  // namespace orvatrix
