// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/TaglineCounter.h"

#include "platform/FileSystem.h"
#include "reply/Signature.h"

namespace orvatrix {

std::string TaglineCounterWarning(const RunContext& context) {
  const std::string name = context.Setup.ServerDir + kRotateFile;
  if (!IsOrdinaryFile(context.TheDoor, name) || MayWrite(context.TheDoor, name)) return "";
  return "this user cannot rewrite its counter line, so the rotation stands still and every reply gets the same "
         "tagline";
}

std::string TaglineCounterWarningLine(const RunContext& context) {
  const std::string warning = TaglineCounterWarning(context);
  if (warning.empty()) return "";
  return "orvatrix: " + context.Setup.ServerDir + kRotateFile + ": " + warning;
}

}  // namespace orvatrix
