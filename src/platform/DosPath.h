// DOS names on the host file system. Above this layer the system speaks DOS names
// only ("C:\FILES\README.TXT", "REQFIL.OUT"); these functions say where they are.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

// The host path of a DOS name. "\" and "/" both separate components, and a
// leading separator starts at the root. A component that does not exist in the
// exact case given is matched against the entries of its directory without
// regard to ASCII case, the first match in byte order winning; a component that
// matches nothing is kept as given, so that a new file is created as named.
std::string HostPath(std::string_view dosName);

// Whether a DOS name holds a ".." component, with either separator.
bool HasParentComponent(std::string_view dosName);

// Splits a DOS file specification into its directory prefix (up to and including
// the last separator) and the name or pattern after it.
void SplitDosPath(std::string_view dosName, std::string_view& directory, std::string_view& name);

}  // namespace orvatrix
