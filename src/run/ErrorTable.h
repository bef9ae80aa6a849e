// SPDX-License-Identifier: GPL-3.0-or-later
// The error numbers of the run's error handling and their messages.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

// The message for an error number; "" for a number the table does not hold.
std::string_view ErrorMessage(int number);

// How our own texts name a failure: "error 70 (Permission denied)", or
// "error 99" for a number without a message.
std::string ErrorNumberText(int number);

// "cannot be read (error 70 Permission denied)": a file a step could not read.
std::string CannotBeReadText(int number);

}  // namespace orvatrix
