// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names on the host file system. Above this layer the system speaks DOS names
// only ("C:\FILES\README.TXT", "REQFIL.OUT"); these functions say where they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct stat;

namespace orvatrix {

class Door;

// The host path of a DOS name. "\" and "/" both separate components, and a
// leading separator starts at the root. A component that does not exist in the
// exact case given is matched against the entries of its directory without
// regard to ASCII case, the first match in byte order winning; a component that
// matches nothing is kept as given, so that a new file is created as named.
std::string HostPath(Door& door, std::string_view dosName);

// Opens a DOS name with open(2) `flags`: the name as given first, which is all
// it costs when it exists in that case; only when it is missing is it resolved
// as HostPath does. With O_CREAT a file is created, as named, only when no name
// matches. Sets `hostPath` to the name opened; throws RunError on failure.
int OpenDosName(Door& door, std::string_view dosName, int flags, std::string& hostPath);

// Opens a DOS name for reading only when it is an ordinary file (a link to one
// counts), tested on the open descriptor itself, so that no other file can take
// its place between the test and the open; a FIFO or device is never waited on.
// Anything else is "File NOT found" (53). `length` is set to the length of the
// file opened.
int OpenDosOrdinaryFile(Door& door, std::string_view dosName, std::string& hostPath, uint64_t& length);

// stat(2) of a DOS name, following links, tried the same way; false when nothing
// of that name exists. `hostPath`, when given, is set to the name found.
bool StatDosName(Door& door, std::string_view dosName, struct stat& info, std::string* hostPath = nullptr);

// Whether a host name can stand in the DOS view: it holds no "\" (a separator
// there) and no control character. Names that cannot are left out of listings
// and never found by a request.
bool FitsDosView(std::string_view name);

// Whether a DOS name holds a ".." component, with either separator.
bool HasParentComponent(std::string_view dosName);

// Splits a DOS file specification into its directory prefix (up to and including
// the last separator) and the name or pattern after it.
void SplitDosPath(std::string_view dosName, std::string_view& directory, std::string_view& name);

// The DOS name of the directory that holds `dosName`: its prefix, or "." for
// the current directory.
std::string DirectoryOfDosName(std::string_view dosName);

}  // namespace orvatrix
