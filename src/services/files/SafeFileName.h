// SPDX-License-Identifier: GPL-3.0-or-later
// Which files a requester may reach. A requested name comes from a stranger over
// the radio; whatever it holds, only ordinary files inside the configured
// directory are opened. Links that the sysop placed inside the directory are
// followed: they are the sysop's choice, not the requester's.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

// The requested name as it is looked up inside a directory: leading separators
// and drive prefixes ("C:") are dropped, so "/etc/passwd" names etc/passwd in the
// directory and "C:\X.TXT" names X.TXT there. The name can only continue the
// directory, never replace it.
std::string NameInsideDirectory(std::string_view requestedName);

// Whether a name looked up inside a directory may name a file to send: it holds
// no control character (NUL included), and none of its components, with either
// separator, begins with "." (hidden names, and so "." and "..").
bool IsRequestableName(std::string_view nameInside);

// The directory and the name joined into one path. The directory is used as a
// prefix; one that does not end with a separator gets one, so the name cannot
// run on into a neighbouring name of the directory's parent.
std::string PathInsideDirectory(const std::string& directory, const std::string& nameInside);

}  // namespace orvatrix
