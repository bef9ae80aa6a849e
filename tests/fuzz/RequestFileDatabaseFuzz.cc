// SPDX-License-Identifier: GPL-3.0-or-later
// A whole request file served by a database server: the same BBS with the
// subject database REQFIL.DAT, so that requests go to the information text or
// the subject search.
#include <cstddef>
#include <cstdint>

#include "RunFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvatrix::fuzz::ServeFuzzedRequestFile(data, size, orvatrix::fuzz::ServerMode::DatabaseServer);
  return 0;
}
