// SPDX-License-Identifier: GPL-3.0-or-later
// What every vector way of the searches shares: no way reads a byte past the
// end of its buffer, and a needle that straddles the end of a step is found
// as one that lies within it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/ByteMasks.h"
#include "text/BytePairSearch.h"
#include "text/CaseBlindFinder.h"
#include "text/EitherByteSearch.h"
#include "text/PlainLineStretch.h"

namespace orvatrix {
namespace {

constexpr VectorInstructions kEveryWay[] = {VectorInstructions::Plain, VectorInstructions::Sse2,
                                            VectorInstructions::Sse42, VectorInstructions::Avx2,
                                            VectorInstructions::Avx512, VectorInstructions::Neon};

// Two pages, the second unreadable: a buffer that ends where the first ends
// faults at the first byte read past it.
class PageEnd {
 public:
  PageEnd() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* pages = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(pages, MAP_FAILED);
    pages_ = static_cast<char*>(pages);
    EXPECT_EQ(mprotect(pages_ + page_, page_, PROT_NONE), 0);
  }
  ~PageEnd() { munmap(pages_, 2 * page_); }

  // `bytes` copied to end where the readable page ends.
  const char* Holding(const std::string& bytes) {
    char* begin = pages_ + page_ - bytes.size();
    std::memcpy(begin, bytes.data(), bytes.size());
    return begin;
  }

 private:
  size_t page_;
  char* pages_;
};

TEST(VectorWays, NoWayReadsPastTheEndOfItsBuffer) {
  // Buffers of every size around the block, lane and step widths, ending on
  // an unreadable page, holding nothing that ends a search early: each
  // search reads to its end and answers that it found nothing.
  PageEnd linesEnd, bytesEnd;
  const CaseBlindFinder finder = MakeCaseBlindFinder("kite");
  for (size_t size = 1; size <= 300; ++size) {
    // The stretch's look begins a line: the byte before its text is a line feed.
    const std::string lines = "\n" + std::string(size - 1, 'a');
    const char* text = linesEnd.Holding(lines) + 1;
    const char* begin = bytesEnd.Holding(std::string(size, 'x'));
    const char* end = begin + size;
    for (const VectorInstructions way : kEveryWay) {
      SCOPED_TRACE("size " + std::to_string(size) + ", way " + std::to_string(static_cast<int>(way)));
      const char* found = begin;
      if (!FindEitherByteWith(way, begin, end, ':', '\x1a', found)) continue;
      EXPECT_EQ(found, nullptr) << "either byte";
      ASSERT_TRUE(FindEitherByteWith(way, begin, end, ':', '\n', found));
      EXPECT_EQ(found, nullptr) << "either of two bytes more than a bit apart";
      ASSERT_TRUE(FindBytePairWith(way, begin, end, '\n', 8, ':', '\x1a', found));
      EXPECT_EQ(found, nullptr) << "byte pair";
      ASSERT_TRUE(FindCaseBlindWith(way, false, finder, begin, end, found));
      EXPECT_EQ(found, end) << "case-blind";
      ASSERT_TRUE(FindCaseBlindWith(way, true, finder, begin, end, found));
      EXPECT_EQ(found, end) << "case-blind in a text";
      std::vector<WindowMasks> masks(size / kMaskWindow);
      ASSERT_TRUE(ClassifyWindowsWith(way, begin + size % kMaskWindow, size / kMaskWindow, masks.data()));
      for (const WindowMasks& window : masks) EXPECT_EQ(window.LineFeeds, 0u) << "window masks";
      PlainLineStretch stretch;
      ASSERT_TRUE(ScanPlainLinesWith(way, text, size - 1, 8000, stretch));
      EXPECT_FALSE(stretch.Broken) << "plain-line stretch";
    }
  }
}

TEST(VectorWays, ANeedleAcrossTheEndOfAStepIsFound) {
  // A needle whose two looked-for bytes ("q" and "z", the rarest) fall on
  // either side of the end of a lane, a block or a step of two blocks, and
  // one that lies wholly inside the next: each way finds it where it starts,
  // and stops at a Ctrl-Z just before it.
  const std::string needle = "QuiZ";
  const CaseBlindFinder finder = MakeCaseBlindFinder(needle);
  ASSERT_EQ(finder.Folded[finder.First], 'q');
  ASSERT_EQ(finder.Folded[finder.Second], 'z');
  for (const size_t edge : {16u, 32u, 64u, 128u, 192u}) {
    for (size_t at = edge - needle.size(); at <= edge; ++at) {
      std::string text(edge + 70, 'e');
      text.replace(at, needle.size(), "qUIz");
      const char* begin = text.data();
      const char* end = begin + text.size();
      std::string cut = text;
      cut[at - 1] = '\x1a';
      for (const VectorInstructions way : kEveryWay) {
        const std::string what = "needle at " + std::to_string(at) + ", way " + std::to_string(static_cast<int>(way));
        const char* found = nullptr;
        if (!FindCaseBlindWith(way, false, finder, begin, end, found)) continue;
        EXPECT_EQ(found - begin, static_cast<ptrdiff_t>(at)) << what;
        ASSERT_TRUE(FindCaseBlindWith(way, true, finder, begin, end, found));
        EXPECT_EQ(found - begin, static_cast<ptrdiff_t>(at)) << what << ", in a text";
        ASSERT_TRUE(FindCaseBlindWith(way, true, finder, cut.data(), cut.data() + cut.size(), found));
        EXPECT_EQ(found - cut.data(), static_cast<ptrdiff_t>(at - 1)) << what << ", a Ctrl-Z before it";
      }
    }
  }
}

}  // namespace
}  // namespace orvatrix
