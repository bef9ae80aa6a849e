// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/BytePairSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvatrix {
namespace {

TEST(BytePairSearch, EveryWayOfLookingFindsTheFirstPairThePlainWayFinds) {
  // Texts of line ends and colons at every density, around the vector widths,
  // with the pair at every place and halves of it on their own; in the later
  // rounds with stop bytes (Ctrl-Z) among them, which end the search where
  // they stand `distance` after a place, and nowhere before that.
  std::mt19937 random(3);
  for (const size_t distance : {1u, 8u, 40u}) {
    for (size_t size = 0; size < 140; ++size) {
      for (int round = 0; round < 12; ++round) {
        std::string text(size, 'x');
        for (char& c : text) {
          if (round < 8) {
            c = round % 2 ? "x\n:"[random() % 3] : (random() % 9 ? 'y' : "\n:"[random() % 2]);
          } else {
            c = round % 2 ? "x\n:\x1a"[random() % 4] : (random() % 30 ? "\n:x"[random() % 3] : '\x1a');
          }
        }
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* expected = nullptr;
        for (size_t at = 0; at + distance < size && expected == nullptr; ++at) {
          if ((text[at] == '\n' && text[at + distance] == ':') || text[at + distance] == '\x1a') expected = begin + at;
        }
        for (const VectorInstructions way :
             {VectorInstructions::Plain, VectorInstructions::Sse2, VectorInstructions::Sse42, VectorInstructions::Avx2,
              VectorInstructions::Avx512, VectorInstructions::Neon}) {
          const char* found = begin;
          if (!FindBytePairWith(way, begin, end, '\n', distance, ':', '\x1a', found)) continue;
          EXPECT_EQ(found, expected) << "size " << size << ", distance " << distance << ", way "
                                     << static_cast<int>(way) << ", round " << round;
        }
        EXPECT_EQ(FindBytePair(begin, end, '\n', distance, ':', '\x1a'), expected);
      }
    }
  }
}

}  // namespace
}  // namespace orvatrix
