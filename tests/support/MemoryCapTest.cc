// SPDX-License-Identifier: GPL-3.0-or-later
// The memory cap of the test process (MemoryCap.cc) is in force, so that a
// test whose loop runs away fails alone instead of taking the machine's memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

TEST(MemoryCap, ARunawayAllocationFailsAndTheProgramsStartedGetTheCapToo) {
  if (kUnderAsan) {
    const char* options = std::getenv("ASAN_OPTIONS");
    ASSERT_NE(options, nullptr) << "the programs the tests start inherit no sanitizer options";
    EXPECT_NE(std::string(options).find("hard_rss_limit_mb="), std::string::npos) << options;
    return;
  }
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
  EXPECT_LE(limit.rlim_cur, rlim_t{8} << 30) << "the address space of the tests is not capped";
  // Inherited by every program a test starts; beyond the cap, new fails (a
  // 32-bit host cannot ask for so much at all).
  if constexpr (sizeof(size_t) >= 8) {
    EXPECT_THROW(std::make_unique<char[]>(size_t{3} << 32), std::bad_alloc);
  }
}

}  // namespace
