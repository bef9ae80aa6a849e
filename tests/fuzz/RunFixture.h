// SPDX-License-Identifier: GPL-3.0-or-later
// The small BBS that the whole-run targets serve a fuzzed request file on: three
// databases with files, INDEX files, an upload directory, a lettered series and a
// reject list, a server directory with its trailers, advice text and tagline
// file, an ORVAPART.CFG with local, held and distant entries, and files outside
// the databases whose contents no reply may ever show.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvatrix::fuzz {

enum class ServerMode { FileServer, DatabaseServer };

// Writes the input as REQFIL.IN into the fixture (with the subject database
// REQFIL.DAT for a database server), runs the server on it and checks what the
// run left: a regular or handled end, the request file retired and no claim
// left, well-formed reply files and logs, nothing from outside the databases in
// any reply, no file descriptor left open and nothing written beside the box.
void ServeFuzzedRequestFile(const uint8_t* data, size_t size, ServerMode mode);

}  // namespace orvatrix::fuzz
