// SPDX-License-Identifier: GPL-3.0-or-later
// The sender check: the sender's name from the host's callbook.
#pragma once

#include <string>

#include "platform/Door.h"

namespace orvatrix {

// The name as a reply greets with it: the callbook's name lower-cased, with
// capitals at the start and after each blank.
std::string GreetingName(const std::string& callbookName);

// Looks the call up. When the host has a callbook, the call is upper-cased in
// place and the name set (to "" for a call it does not list); otherwise neither
// changes.
void CheckSender(Door& door, std::string& call, std::string& name);

}  // namespace orvatrix
