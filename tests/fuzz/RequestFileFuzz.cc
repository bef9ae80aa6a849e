// SPDX-License-Identifier: GPL-3.0-or-later
// A whole request file served by a file server: the request reader, the size
// limits, the dispatcher and every file-server service on one fixed BBS.
#include <cstddef>
#include <cstdint>

#include "RunFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvatrix::fuzz::ServeFuzzedRequestFile(data, size, orvatrix::fuzz::ServerMode::FileServer);
  return 0;
}
