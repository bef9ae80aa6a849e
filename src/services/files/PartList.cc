// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/PartList.h"

#include <algorithm>

namespace orvatrix {

namespace {

enum class Mark { Number, Dash, Comma, Blank };

struct Token {
  Mark Kind;
  uint32_t Value = 0;
};

// The text as numbers and marks, a run of blanks one Blank; nothing when it
// holds another character.
std::optional<std::vector<Token>> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      uint64_t value = 0;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[at] - '0'), kPartListOpenEnd - 1);
      }
      --at;
      tokens.push_back({Mark::Number, static_cast<uint32_t>(value)});
    } else if (c == '-') {
      tokens.push_back({Mark::Dash});
    } else if (c == ',') {
      tokens.push_back({Mark::Comma});
    } else if (c == ' ') {
      if (tokens.empty() || tokens.back().Kind != Mark::Blank) tokens.push_back({Mark::Blank});
    } else {
      return std::nullopt;
    }
  }
  return tokens;
}

// One item from its tokens (no comma or blank among them): N, N-M, -M or N-.
std::optional<PartRange> Item(const std::vector<Token>& item) {
  const auto is = [&](size_t k, Mark kind) { return item[k].Kind == kind; };
  switch (item.size()) {
    case 1:
      if (is(0, Mark::Number)) return PartRange{item[0].Value, item[0].Value};
      break;
    case 2:
      if (is(0, Mark::Dash) && is(1, Mark::Number)) return PartRange{1, item[1].Value};
      if (is(0, Mark::Number) && is(1, Mark::Dash)) return PartRange{item[0].Value, kPartListOpenEnd};
      break;
    case 3:
      if (is(0, Mark::Number) && is(1, Mark::Dash) && is(2, Mark::Number)) {
        return PartRange{item[0].Value, item[2].Value};
      }
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PartList> ReadPartList(std::string_view text) {
  const std::optional<std::vector<Token>> tokens = Tokens(text);
  if (!tokens) return std::nullopt;
  PartList list;
  std::vector<Token> item;
  // Whether the item ends the list or a "," or a blank between numbers.
  const auto endsItem = [&](size_t k) {
    if (k == tokens->size() || (*tokens)[k].Kind == Mark::Comma) return true;
    if ((*tokens)[k].Kind != Mark::Blank) return false;
    const bool afterNumber = k > 0 && (*tokens)[k - 1].Kind == Mark::Number;
    const bool beforeNumber = k + 1 < tokens->size() && (*tokens)[k + 1].Kind == Mark::Number;
    return afterNumber && beforeNumber;
  };
  for (size_t k = 0; k <= tokens->size(); ++k) {
    if (endsItem(k)) {
      if (!item.empty()) {
        const std::optional<PartRange> range = Item(item);
        if (!range) return std::nullopt;
        list.Items.push_back(*range);
      }
      item.clear();
    } else if ((*tokens)[k].Kind != Mark::Blank) {
      item.push_back((*tokens)[k]);
    }
  }
  return list;
}

bool ChosenParts::Contains(uint32_t part) const {
  const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), part,
                                      [](uint32_t p, const PartRange& range) { return p < range.First; });
  return after != Ranges.begin() && part <= std::prev(after)->Last;
}

uint64_t ChosenParts::Count() const {
  uint64_t count = 0;
  for (const PartRange& range : Ranges) count += static_cast<uint64_t>(range.Last) - range.First + 1;
  return count;
}

ChosenParts ChooseParts(const PartList& list, uint32_t count) {
  ChosenParts chosen;
  std::vector<PartRange> inside;
  for (const PartRange& item : list.Items) {
    const bool openEnd = item.Last == kPartListOpenEnd;
    if (item.First > count || (!openEnd && item.Last > count)) chosen.NamesPastTheEnd = true;
    const uint32_t first = std::max<uint32_t>(item.First, 1);
    const uint32_t last = std::min(item.Last, count);
    if (first <= last) inside.push_back({first, last});
  }
  std::sort(inside.begin(), inside.end(), [](const PartRange& a, const PartRange& b) { return a.First < b.First; });
  for (const PartRange& range : inside) {
    if (!chosen.Ranges.empty() && range.First <= static_cast<uint64_t>(chosen.Ranges.back().Last) + 1) {
      chosen.Ranges.back().Last = std::max(chosen.Ranges.back().Last, range.Last);
    } else {
      chosen.Ranges.push_back(range);
    }
  }
  return chosen;
}

std::string PartsShown(const ChosenParts& parts) {
  std::string shown;
  for (const PartRange& range : parts.Ranges) {
    if (!shown.empty()) shown += ',';
    shown += std::to_string(range.First);
    if (range.Last != range.First) shown += "-" + std::to_string(range.Last);
  }
  return shown;
}

}  // namespace orvatrix
