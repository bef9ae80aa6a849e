// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/PartList.h"

#include <gtest/gtest.h>

#include <string>

namespace orvatrix {
namespace {

// The chosen ranges as "2-4,7"; "malformed" when the list cannot be read.
std::string Chosen(const char* text, uint32_t count, bool* pastTheEnd = nullptr) {
  const std::optional<PartList> list = ReadPartList(text);
  if (!list) return "malformed";
  const ChosenParts chosen = ChooseParts(*list, count);
  if (pastTheEnd) *pastTheEnd = chosen.NamesPastTheEnd;
  return PartsShown(chosen);
}

TEST(PartList, ReadsNumbersAndRangesInAnyOrder) {
  struct Case {
    const char* What;
    const char* Text;
    uint32_t Count;
    const char* Parts;
    bool PastTheEnd;
  };
  const Case cases[] = {
      {"one part", "3", 5, "3", false},
      {"a range and a number", "2-4,7", 9, "2-4,7", false},
      {"up to a part", "-3", 9, "1-3", false},
      {"from a part to the last", "12-", 20, "12-20", false},
      {"any order", "7,2-4", 9, "2-4,7", false},
      {"overlapping ranges join", "2-4,3-6", 9, "2-6", false},
      {"touching numbers join", "3,1,2", 9, "1-3", false},
      {"a part named twice", "3,3", 9, "3", false},
      {"leading zeros", "007", 9, "7", false},
      {"blanks beside marks do not count", " 2 - 4 , 7 ", 9, "2-4,7", false},
      {"a blank between numbers separates them", "3 5", 9, "3,5", false},
      {"a blank before a dash joins the range", "3 -5", 9, "3-5", false},
      {"empty items name nothing", ",3,,5,", 9, "3,5", false},
      {"nothing after PART", "", 9, "", false},
      {"commas and blanks only", " , ,", 9, "", false},
      {"a part past the end", "9", 5, "", true},
      {"a range running past the end is cut there", "2-9", 5, "2-5", true},
      {"an open range beginning past the end", "9-", 5, "", true},
      {"an open range never runs past the end", "3-", 5, "3-5", false},
      {"parts count from 1", "0", 5, "", false},
      {"a range from 0", "0-2", 5, "1-2", false},
      {"a range written backwards names no part", "5-3", 9, "", false},
      {"a number beyond 32 bits", "99999999999999999999", 5, "", true},
      {"a range to a number beyond 32 bits", "-99999999999", 5, "1-5", true},
      {"the last part of the most a reply can have", "4294967294", 4294967294u, "4294967294", false},
      {"a letter", "3A", 9, "malformed", false},
      {"a word after the list", "3 ALL", 9, "malformed", false},
      {"two dashes in an item", "3-4-5", 9, "malformed", false},
      {"a dash alone", "-", 9, "malformed", false},
      {"a doubled dash", "3--4", 9, "malformed", false},
      {"a dash after a range across a blank", "3-4 -", 9, "malformed", false},
      {"a point", "3.5", 9, "malformed", false},
      {"a semicolon", "3;4", 9, "malformed", false},
      {"a tab", "3\t4", 9, "malformed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    bool pastTheEnd = false;
    EXPECT_EQ(Chosen(c.Text, c.Count, &pastTheEnd), c.Parts);
    EXPECT_EQ(pastTheEnd, c.PastTheEnd);
  }
}

TEST(PartList, ChosenPartsAnswerMembershipWithoutListingEveryPart) {
  const ChosenParts chosen = ChooseParts(*ReadPartList("7,2-4"), 9);
  EXPECT_EQ(chosen.Count(), 4u);
  for (uint32_t part = 0; part <= 10; ++part) {
    SCOPED_TRACE("part " + std::to_string(part));
    EXPECT_EQ(chosen.Contains(part), (part >= 2 && part <= 4) || part == 7);
  }
  // A range over billions of parts is one range, not a list of them.
  const ChosenParts all = ChooseParts(*ReadPartList("1-"), 4000000000u);
  ASSERT_EQ(all.Ranges.size(), 1u);
  EXPECT_EQ(all.Count(), 4000000000u);
  EXPECT_TRUE(all.Contains(4000000000u));
  EXPECT_FALSE(all.Contains(4000000001u));
}

}  // namespace
}  // namespace orvatrix
