// SPDX-License-Identifier: GPL-3.0-or-later
// The release of held replies: `orvatrix --release [PARTSIZE|all]` puts the
// replies of a hold file (2000.OUT) or of every hold file at the end of the
// output file, from where the next hand-over gives them to the BBS.
//
// It works under the server's lock, as the hand-over does, so that no run
// writes meanwhile, and never beside a claim that a killed run left (or one
// that waits for the BBS to finish a message): the run that serves that claim
// cuts the output file back to the length its journal recorded, and with it
// what a release put there. The output file is never changed in place: the
// hold file is taken (renamed to a hidden name, so that a run after a killed
// release starts a new one), the output file with the taken replies after it
// is written beside it, made durable, and renamed over it. A hidden mark,
// written once that copy is whole, tells a later release whether the rename was
// done, so that a release killed at any moment and followed by another puts
// every held message into the output file exactly once:
//   - a taken file and no mark: the copy was not whole; it is made again from
//     the output file as it is then;
//   - a mark and its copy still there: the copy was not renamed; it is made
//     again in the same way, since a run may have added replies meanwhile;
//   - a mark whose copy is gone: the output file has the replies; the taken
//     file goes.
// The new output file belongs to the user who releases, so a release refuses
// unless that user owns the files it takes and replaces.
#pragma once

#include <chrono>
#include <string>

#include "platform/Door.h"
#include "run/RunState.h"

namespace orvatrix {

// The value of --release that releases every hold file.
inline constexpr const char* kReleaseAll = "all";

// The hidden name of a hold file a release has taken (beside it the release
// keeps a copy of the output file and a mark that the copy is whole).
std::string ReleaseTakenName(const RunState& state);

// Releases the hold file of `partSize` ("2000" for 2000.OUT), or every hold
// file for kReleaseAll or "", of the server that `commandLine` names, in the
// current directory. Waits up to `lockWait` for a run that holds the lock.
// Exit statuses: 0 released, or nothing held (one line says what); 2 root in a
// working directory of another user, or a file to take or replace that belongs
// to another user; 3 a failure of the host (every held reply stays, in its hold
// file or taken, for the next release); 4 a run holds the lock, or a claim
// waits for the next run.
int Release(const std::string& partSize, const std::string& commandLine, Door& door,
            std::chrono::milliseconds lockWait = std::chrono::seconds(60));

}  // namespace orvatrix
