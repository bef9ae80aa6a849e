// SPDX-License-Identifier: GPL-3.0-or-later
// The BBS's user for tests that run the program as a process in a copy of the
// sample BBS: when the tests run as root (as in CI) the program runs as an
// unprivileged user (uid 65534) and "not this user's" means root's; otherwise
// it runs as the test's own user and such files are made read-only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvatrix::testing {

inline constexpr uid_t kBbsUser = 65534;

bool AsRoot();

// As root the program runs as kBbsUser, which needs to reach the build.
bool BbsUserCannotRunIt();

// Gives the file, or the directory with everything in it, to the BBS user (as
// root; otherwise it is the test's own already).
void GiveToBbsUser(const std::filesystem::path& path);

// Makes the file or directory writable for the BBS user, or not: as root it
// becomes root's (0644 or 0755), otherwise its write bits go.
void SetWritable(const std::filesystem::path& path, bool writable);

// Makes a file readable for the BBS user, or not: as root root's 0600,
// otherwise mode 0.
void SetReadable(const std::filesystem::path& path, bool readable);

// Runs the program in `dir` as the BBS user; its exit status, and its standard
// output and error together in `output`.
int RunAsBbsUser(const std::filesystem::path& dir, const std::vector<std::string>& arguments, std::string& output);

// Whether a line of the text begins with `start` and holds `piece`.
bool HasLine(const std::string& text, const std::string& start, const std::string& piece);

// How often `piece` stands in the text.
size_t Count(const std::string& text, const std::string& piece);

}  // namespace orvatrix::testing
