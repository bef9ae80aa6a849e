// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SevenPlusMending.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "support/SevenPlusDecoder.h"

namespace orvatrix::testing {

namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Hex digits in either case, as classic decoders read a number; nothing for
// an empty word or another character, or more than 16 digits.
std::optional<uint64_t> Hex(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

// The hex digits at the start of a text, read up to the first other character
// (the ":" of " P02:" and " L008:").
std::optional<uint64_t> LeadingHex(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && Hex(text.substr(digits, 1))) ++digits;
  return Hex(text.substr(0, digits));
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Printed(const char* format, uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
  return text;
}

// The code line read, or mended by changing one character when that makes both
// checks hold.
std::optional<SevenPlusCodeLine> ReadOrMend(std::string_view line, uint32_t& repaired) {
  std::string why;
  if (std::optional<SevenPlusCodeLine> read = ReadSevenPlusCodeLine(line, why)) return read;
  if (line.size() != 69) return std::nullopt;
  std::string mended(line);
  for (size_t at = 0; at < mended.size(); ++at) {
    const char was = mended[at];
    for (const unsigned char code : SevenPlusCodeBytes()) {
      if (static_cast<char>(code) == was) continue;
      mended[at] = static_cast<char>(code);
      if (std::optional<SevenPlusCodeLine> read = ReadSevenPlusCodeLine(mended, why)) {
        ++repaired;
        return read;
      }
    }
    mended[at] = was;
  }
  return std::nullopt;
}

uint32_t LinesInPart(const SevenPlusCopy& copy, uint32_t part) {
  const uint64_t before = static_cast<uint64_t>(part - 1) * copy.LinesPerPart;
  const uint64_t all = copy.Have.size();
  return static_cast<uint32_t>(part < copy.Parts ? copy.LinesPerPart : (all > before ? all - before : 0));
}

struct CopyDecoder {
  SevenPlusCopy Copy;
  bool Laid = false;
  uint32_t Part = 0;  // the part whose lines come, 0 between parts
  int64_t LastTaken = -1;
  std::vector<bool> PartSeen;
  std::map<uint32_t, uint64_t> FooterDates;

  void Header(std::string_view line) {
    std::string why;
    const std::vector<std::string> words = Words(line.substr(0, 62));
    if (!SevenPlusFrameChecksHold(line, why) || words.size() < 8) {
      Copy.Stopped = "a header is damaged: it " + why;
      return;
    }
    const uint32_t number = static_cast<uint32_t>(std::stoul(words[1]));
    const uint32_t parts = static_cast<uint32_t>(std::stoul(words[3]));
    const uint64_t size = std::stoull(words[5]);
    const uint32_t linesPerPart = static_cast<uint32_t>(*Hex(words[7]));
    if (!Laid) {
      Laid = true;
      Copy.Name = words[4];
      Copy.Size = size;
      Copy.Parts = parts;
      Copy.LinesPerPart = linesPerPart;
      const uint64_t lines = (size + 61) / 62;
      Copy.Bytes.assign(lines * 62, '\0');
      Copy.Have.assign(lines, false);
      PartSeen.assign(parts + 1, false);
    } else if (words[4] != Copy.Name || size != Copy.Size || parts != Copy.Parts ||
               linesPerPart != Copy.LinesPerPart) {
      Copy.Stopped = "a header differs from the first one";
      return;
    }
    if (number == 0 || number > Copy.Parts) {
      Copy.Stopped = "a header names part " + std::to_string(number);
      return;
    }
    PartSeen[number] = true;
    Part = number;
    LastTaken = -1;
  }

  void CodeLine(std::string_view line) {
    const std::optional<SevenPlusCodeLine> read = ReadOrMend(line, Copy.Repaired);
    if (!read || static_cast<int64_t>(read->Number) <= LastTaken || read->Number >= LinesInPart(Copy, Part)) return;
    LastTaken = read->Number;
    const uint64_t at = static_cast<uint64_t>(Part - 1) * Copy.LinesPerPart + read->Number;
    Copy.Bytes.replace(at * 62, 62, read->Bytes);
    Copy.Have[at] = true;
  }

  void Footer(std::string_view line) {
    std::string why;
    const std::vector<std::string> words = Words(line.substr(0, 62));
    if (SevenPlusFrameChecksHold(line, why) && words.size() == 3 && words[2].size() > 2) {
      if (const std::optional<uint64_t> date = Hex(words[2].substr(1, words[2].size() - 2))) {
        FooterDates.emplace(Part, *date);
      }
    }
    Part = 0;
  }

  void Finish(bool listMissingParts) {
    if (!Laid) {
      Copy.Stopped = "no 7plus part found";
      return;
    }
    for (uint32_t part = 1; part <= Copy.Parts && !listMissingParts; ++part) {
      if (!PartSeen[part]) Copy.Stopped = "You must have all parts to be able to decode!";
    }
    if (!FooterDates.empty()) Copy.Date = FooterDates.begin()->second;
  }
};

// The check over the lines [first, last] of a text file.
uint16_t CheckOf(const std::vector<std::string_view>& lines, size_t first, size_t last) {
  return TestSevenPlusTextCheck(std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                                              lines.begin() + static_cast<std::ptrdiff_t>(last) + 1));
}

// Applies the correction file whose header is lines[header]; `end` becomes the
// line after its check line (or after what was read of it).
CorrectionApplied ApplyOne(SevenPlusCopy& copy, const std::vector<std::string_view>& lines, size_t header,
                           size_t& end) {
  CorrectionApplied applied;
  size_t last = header + 1;
  while (last < lines.size() && !StartsWith(lines[last], " P00:")) ++last;
  end = last + 2;
  if (last + 1 >= lines.size() || !StartsWith(lines[last + 1], "CRC ")) {
    applied.Refused = "no check line";
    end = last + 1;
    return applied;
  }
  const std::vector<std::string> checkWords = Words(lines[last + 1].substr(4));
  const std::optional<uint64_t> check = checkWords.empty() ? std::nullopt : Hex(checkWords.front());
  if (!check || *check != CheckOf(lines, header, last)) {
    applied.Refused = "is corrupted";
    return applied;
  }
  const std::vector<std::string> fields = Words(lines[header].substr(18));
  if (fields.size() < 3) {
    applied.Refused = "a header without its fields";
    return applied;
  }
  const uint64_t size = std::stoull(fields[1]);
  if (Upper(fields[0]) != Upper(copy.Name) || (size != 0 && size != copy.Size)) {
    applied.Refused = "do not refer to the same original file";
    return applied;
  }
  uint64_t date = 0;
  if (fields.size() > 3 && fields[3].size() > 2) date = Hex(fields[3].substr(1, fields[3].size() - 2)).value_or(0);
  // The copy's index keeps 32 bits of its date.
  const uint64_t indexDate = copy.Date & 0xFFFFFFFFu;
  if (date != 0 && indexDate != 0 && date != indexDate) {
    applied.Refused = "WARNING! The timestamps differ!";
    return applied;
  }
  const uint64_t linesPerPart = Hex(fields[2]).value_or(0);
  // Strictly in pairs: after a P line comes an L line, then its code line; after
  // that a P line or the next L line.
  enum class Next { PartLine, LineLine, Either } next = Next::PartLine;
  uint64_t part = 0;
  for (size_t k = header + 1; k < last;) {
    const std::string_view line = lines[k];
    const std::optional<uint64_t> number = LeadingHex(line.substr(std::min<size_t>(2, line.size())));
    if (next == Next::PartLine || (next == Next::Either && StartsWith(line, " P"))) {
      part = number.value_or(0);
      next = Next::LineLine;
      ++k;
      continue;
    }
    next = Next::Either;
    if (k + 1 >= last) break;
    uint32_t mended = 0;
    const std::optional<SevenPlusCodeLine> read = ReadOrMend(lines[k + 1], mended);
    k += 2;
    if (!read || !number || read->Number != *number || part == 0) continue;
    const uint64_t at = (part - 1) * linesPerPart + *number;
    if (at >= copy.Have.size() || copy.Have[at]) continue;
    copy.Bytes.replace(at * 62, 62, read->Bytes);
    copy.Have[at] = true;
    copy.Repaired += mended;
    ++applied.Taken;
  }
  return applied;
}

}  // namespace

uint64_t SevenPlusCopy::Lacking() const {
  uint64_t lacking = 0;
  for (const bool have : Have) lacking += have ? 0 : 1;
  return lacking;
}

std::string SevenPlusCopy::File() const { return Bytes.substr(0, Size); }

SevenPlusCopy DecodeSevenPlusCopy(std::string_view text, bool listMissingParts) {
  CopyDecoder decoder;
  for (const std::string_view line : SevenPlusTextLines(text)) {
    if (StartsWith(line, " go_7+.")) {
      decoder.Header(line);
      if (!decoder.Copy.Stopped.empty()) return decoder.Copy;
    } else if (decoder.Part == 0) {
      continue;
    } else if (StartsWith(line, " stop_7+.")) {
      decoder.Footer(line);
    } else {
      decoder.CodeLine(line);
    }
  }
  decoder.Finish(listMissingParts);
  return decoder.Copy;
}

std::string SevenPlusErrorReportText(const SevenPlusCopy& copy) {
  const std::string name = Upper(copy.Name);
  std::string text = " go_text. " + name.substr(0, name.rfind('.')) + ".ERR\n";
  std::string lines = "7PLUS error report: " + name + " " + Printed("%03llX", copy.LinesPerPart) + " " +
                      std::to_string(copy.Size) + "\n";
  for (uint32_t part = 1; part <= copy.Parts; ++part) {
    std::vector<uint32_t> lacking;
    for (uint32_t line = 0; line < LinesInPart(copy, part); ++line) {
      if (!copy.Have[static_cast<uint64_t>(part - 1) * copy.LinesPerPart + line]) lacking.push_back(line);
    }
    if (lacking.empty()) continue;
    lines += Printed("%02llX", part) + "\n";
    for (size_t k = 0; k < lacking.size(); ++k) {
      lines += Printed("%03llX", lacking[k]) + (k % 18 == 17 ? "\n" : " ");
    }
    lines += "FFF\n";
  }
  lines += "[" + Printed("%llX", copy.Date) + "]\n00\n";
  std::vector<std::string_view> checked;
  for (const std::string_view line : SevenPlusTextLines(lines)) checked.push_back(line);
  return text + lines + Printed("CRC %04llX", TestSevenPlusTextCheck(checked)) + "\n stop_text.\n";
}

std::vector<CorrectionApplied> ApplySevenPlusCorrections(SevenPlusCopy& copy, std::string_view text) {
  const std::vector<std::string_view> lines = SevenPlusTextLines(text);
  std::vector<CorrectionApplied> applied;
  for (size_t k = 0; k < lines.size();) {
    if (!StartsWith(lines[k], "7PLUS correction:")) {
      ++k;
      continue;
    }
    size_t end = k + 1;
    applied.push_back(ApplyOne(copy, lines, k, end));
    k = end;
  }
  return applied;
}

uint16_t TestSevenPlusTextCheck(const std::vector<std::string_view>& lines) {
  std::string fed;
  for (std::string_view line : lines) {
    while (line.size() >= 80) {
      fed.append(line.substr(0, 79));
      fed += '\n';
      line.remove_prefix(80);
    }
    fed.append(line);
    fed += '\n';
  }
  return TestSevenPlusCheck(fed);
}

}  // namespace orvatrix::testing
