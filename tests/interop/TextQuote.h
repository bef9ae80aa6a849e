// SPDX-License-Identifier: GPL-3.0-or-later
// Texts shown in the integration test's report: control bytes, quotes and
// backslashes written as \xHH, so that a CR or NUL in a message is visible.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix::interop {

std::string Quoted(std::string_view text);

}  // namespace orvatrix::interop
