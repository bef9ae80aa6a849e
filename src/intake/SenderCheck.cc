// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SenderCheck.h"

#include "text/AsciiText.h"

namespace orvatrix {

std::string GreetingName(const std::string& callbookName) {
  std::string name = ToLowerAscii(callbookName);
  for (size_t i = 0; i < name.size(); ++i) {
    if (i == 0 || name[i - 1] == ' ') name[i] = UpperAscii(name[i]);
  }
  return name;
}

void CheckSender(Door& door, std::string& call, std::string& name) {
  const std::optional<std::string> listed = door.LookUpName(call);
  if (!listed) return;
  call = ToUpperAscii(call);
  name = GreetingName(*listed);
}

}  // namespace orvatrix
