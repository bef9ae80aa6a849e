// SPDX-License-Identifier: GPL-3.0-or-later
// A cap on the memory of the test process and of the programs it starts, set
// before any test runs: the tests stream files of megabytes, and a loop that
// ran away in one of them once took 24 GB before the kernel stopped it. With
// the cap such a test fails at once, alone.
//
// The address space is capped (RLIMIT_AS) in the normal build. AddressSanitizer
// reserves terabytes of address space for its shadow at start, which any such
// limit refuses; there the sanitizer's own limit on resident memory applies
// (hard_rss_limit_mb, checked by its background thread), and it is passed on
// to the programs the tests start through ASAN_OPTIONS.
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ORVATRIX_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVATRIX_TESTS_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr rlim_t kAddressSpaceBytes = rlim_t{8} << 30;
constexpr const char* kSanitizerRssLimit = "hard_rss_limit_mb=4096";

#if defined(ORVATRIX_TESTS_UNDER_ASAN)
// Read by the sanitizer before main, for this process; ASAN_OPTIONS set by the
// caller come after and win.
extern "C" const char* __asan_default_options() { return kSanitizerRssLimit; }
#endif

struct MemoryCap {
  MemoryCap() {
#if defined(ORVATRIX_TESTS_UNDER_ASAN)
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = given != nullptr && *given != '\0' ? std::string(given) + ":" : std::string();
    if (options.find("hard_rss_limit_mb=") == std::string::npos) options += kSanitizerRssLimit;
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kAddressSpaceBytes)) {
      limit.rlim_cur = kAddressSpaceBytes;
      ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
  }
};

const MemoryCap cap;

}  // namespace
