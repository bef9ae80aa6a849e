// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a reply that a requester asks for again, as the end of a file
// request's subject lists them after the word PART: "PART 3", "PART 2-4,7",
// "PART -3" (parts 1 to 3), "PART 12-" (12 to the last). Items are separated by
// commas, in any order; a part may be named more than once.
//
// Blanks: a blank next to a "," or a "-" does not count ("2 - 4, 7" is "2-4,7");
// a blank between two numbers separates them as a comma does ("3 5" is "3,5").
// Empty items ("3,,5", a leading or trailing comma) name nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvatrix {

// One item as written: a number (First == Last), a range, or a range open at
// its end (Last is kPartListOpenEnd). Numbers are held below kPartListOpenEnd,
// past any reply's end.
inline constexpr uint32_t kPartListOpenEnd = UINT32_MAX;
struct PartRange {
  uint32_t First = 1;
  uint32_t Last = kPartListOpenEnd;
};

// The items of a part list in the order written; none for a text that names
// none (empty, blanks or commas only). A range written backwards ("5-3") names
// no part, as 0 does: parts count from 1.
struct PartList {
  std::vector<PartRange> Items;
};

// Reads the text after the word PART. Nothing when it holds anything but
// digits, blanks, "," and "-", or an item with two "-" or none of its numbers.
std::optional<PartList> ReadPartList(std::string_view text);

// The parts of a reply of `count` parts that a list names, as increasing ranges
// that neither overlap nor touch.
struct ChosenParts {
  std::vector<PartRange> Ranges;
  // Whether the list wrote a number past the last part ("9", "2-9", "9-" of a
  // reply of 5); an open end never counts.
  bool NamesPastTheEnd = false;

  bool Empty() const { return Ranges.empty(); }
  bool Contains(uint32_t part) const;
  uint64_t Count() const;
};
ChosenParts ChooseParts(const PartList& list, uint32_t count);

// The parts as a part list writes them: "2-4,7".
std::string PartsShown(const ChosenParts& parts);

}  // namespace orvatrix
