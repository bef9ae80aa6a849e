// The error numbers of the run's error handling and their messages.
#pragma once

#include <string_view>

namespace orvatrix {

// The message for an error number; "" for a number the table does not hold.
std::string_view ErrorMessage(int number);

}  // namespace orvatrix
