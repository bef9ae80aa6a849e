// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SevenPlusDecoder.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>

namespace orvatrix::testing {

namespace {

// The code bytes, digit 0 first: the ranges the format gives.
struct CodeSet {
  std::array<int, 256> DigitOf{};
  std::array<unsigned char, 216> ByteOf{};
  CodeSet() {
    DigitOf.fill(-1);
    const int ranges[][2] = {{0x21, 0x29}, {0x2B, 0x7E}, {0x80, 0x90}, {0x92, 0x92}, {0x94, 0xFC}};
    int digit = 0;
    for (const auto& range : ranges) {
      for (int b = range[0]; b <= range[1]; ++b) {
        DigitOf[b] = digit;
        ByteOf[digit] = static_cast<unsigned char>(b);
        ++digit;
      }
    }
    if (digit != 216) std::abort();
  }
};

const CodeSet& Codes() {
  static const CodeSet codes;
  return codes;
}

uint16_t TableValue(unsigned n) {
  static const uint16_t bitValues[8] = {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4, 0x9188};
  uint16_t value = 0;
  for (unsigned bit = 0; bit < 8; ++bit) {
    if ((n >> bit) & 1) value = static_cast<uint16_t>(value ^ bitValues[bit]);
  }
  return value;
}

// The 15-bit check over characters `last` down to 0.
uint32_t ReverseCheck(std::string_view line, size_t last) {
  std::string reversed;
  for (size_t k = last + 1; k-- > 0;) reversed += line[k];
  return TestSevenPlusCheck(reversed) & 0x7FFFu;
}

// The value of `count` base-216 digits at `at`, least significant first; -1
// when a byte is not a code byte.
long DigitsValue(std::string_view line, size_t at, int count) {
  long value = 0;
  for (int k = count - 1; k >= 0; --k) {
    const int digit = Codes().DigitOf[static_cast<unsigned char>(line[at + static_cast<size_t>(k)])];
    if (digit < 0) return -1;
    value = value * 216 + digit;
  }
  return value;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsHex(const std::string& text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool IsDecimal(const std::string& text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string_view> SevenPlusTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

bool SevenPlusFrameChecksHold(std::string_view line, std::string& why) {
  if (line.size() != 69) {
    why = "is " + std::to_string(line.size()) + " characters long";
    return false;
  }
  if (line.substr(62, 3) != "\xB0\xB1\xB2") {
    why = "lacks the marks at 62-64";
    return false;
  }
  if (static_cast<unsigned char>(line[66]) != Codes().ByteOf[TestSevenPlusCheck(line.substr(0, 66)) % 216]) {
    why = "fails its check at 66";
    return false;
  }
  if (DigitsValue(line, 67, 2) != static_cast<long>(ReverseCheck(line, 66))) {
    why = "fails its reverse check";
    return false;
  }
  return true;
}

std::optional<SevenPlusCodeLine> ReadSevenPlusCodeLine(std::string_view line, std::string& why) {
  if (line.size() != 69) {
    why = "is " + std::to_string(line.size()) + " characters long";
    return std::nullopt;
  }
  long numbers[16];
  for (int k = 0; k < 16; ++k) {
    numbers[k] = DigitsValue(line, static_cast<size_t>(4 * k), 4);
    if (numbers[k] < 0 || numbers[k] >= (1L << 31)) {
      why = "holds a byte outside the code or a number too big";
      return std::nullopt;
    }
  }
  const long numbered = DigitsValue(line, 64, 3);
  if (numbered < 0 || (numbered & 0x3FFF) != (TestSevenPlusCheck(line.substr(0, 64)) & 0x3FFF)) {
    why = "fails its check";
    return std::nullopt;
  }
  if (DigitsValue(line, 67, 2) != static_cast<long>(ReverseCheck(line, 66))) {
    why = "fails its reverse check";
    return std::nullopt;
  }
  // Sixteen 31-bit numbers, most significant bit first, make two groups of
  // 248 bits: 62 bytes.
  SevenPlusCodeLine read;
  read.Number = static_cast<uint32_t>(numbered >> 14);
  uint64_t pendingBits = 0;
  int pendingCount = 0;
  for (int k = 0; k < 16; ++k) {
    pendingBits = (pendingBits << 31) | static_cast<uint64_t>(numbers[k]);
    pendingCount += 31;
    while (pendingCount >= 8) {
      pendingCount -= 8;
      read.Bytes += static_cast<char>((pendingBits >> pendingCount) & 0xFF);
    }
    pendingBits &= (uint64_t{1} << pendingCount) - 1;
  }
  return read;
}

namespace {

struct Decoder {
  DecodedSevenPlus Out;
  // The bytes of the current part's lines, appended to Out.Bytes at its footer.
  std::string PartBytes;
  bool InPart = false;
  uint32_t Part = 0;
  uint32_t PartLines = 0;
  uint32_t ExpectedLines = 0;
  std::string HeaderSizeText;

  void Error(const std::string& what) { Out.Errors.push_back(what); }

  void Header(std::string_view line) {
    const std::string where = "header of part " + std::to_string(Out.PartsSeen.size() + 1);
    if (InPart) Error(where + ": the part before it has no footer");
    std::string why;
    if (!SevenPlusFrameChecksHold(line, why)) {
      Error(where + " " + why);
      InPart = false;
      return;
    }
    if (static_cast<unsigned char>(line[65]) != 0xDB) Error(where + ": character 65 announces a long-name line");
    const std::vector<std::string> words = Words(line.substr(0, 62));
    if (words.size() != 10 || words[0] != "go_7+." || words[2] != "of" || words[8] != "(7PLUS" ||
        words[9] != "v2.2)") {
      Error(where + ": fields are not as the format has them");
      InPart = false;
      return;
    }
    if (line.substr(0, 8) != " go_7+. " || line.substr(11, 4) != " of " || line[18] != ' ' || line[31] != ' ' ||
        line[39] != ' ' || line[44] != ' ' || line.substr(48, 14) != " (7PLUS v2.2) ") {
      Error(where + ": fields are not in their columns");
    }
    if (!IsDecimal(words[1], 3) || !IsDecimal(words[3], 3) || !IsDecimal(words[5], 7) || !IsHex(words[6], 4)) {
      Error(where + ": a number field is malformed");
      InPart = false;
      return;
    }
    const uint32_t number = static_cast<uint32_t>(std::stoul(words[1]));
    const uint32_t parts = static_cast<uint32_t>(std::stoul(words[3]));
    const uint64_t size = std::stoull(words[5]);
    const std::string& linesField = words[7];
    if (!IsHex(linesField, 3) || line.substr(45, 3) != linesField) {
      Error(where + ": lines per part malformed");
      InPart = false;
      return;
    }
    const uint32_t linesPerPart = static_cast<uint32_t>(std::stoul(linesField, nullptr, 16));
    const std::string name(line.substr(19, 12));
    if (number == 0 || parts == 0 || size == 0 || linesPerPart == 0) Error(where + ": a zero field");
    if (Out.PartsSeen.empty()) {
      Out.Parts = parts;
      Out.Size = size;
      Out.LinesPerPart = linesPerPart;
      Out.Name = words[4];
      HeaderSizeText = name;
    } else if (parts != Out.Parts || size != Out.Size || linesPerPart != Out.LinesPerPart || name != HeaderSizeText) {
      Error(where + ": count, name, size or lines per part differ from part 1");
    }
    const uint32_t expectedNumber = static_cast<uint32_t>(Out.PartsSeen.size()) + 1;
    if (number != expectedNumber) {
      Error(where + " says part " + std::to_string(number));
    }
    const uint64_t allLines = (Out.Size + 61) / 62;
    const uint64_t before = static_cast<uint64_t>(expectedNumber - 1) * Out.LinesPerPart;
    ExpectedLines = static_cast<uint32_t>(number < Out.Parts ? Out.LinesPerPart
                                                              : (allLines > before ? allLines - before : 0));
    if (std::stoul(words[6], nullptr, 16) != ((ExpectedLines * 64u) & 0xFFFFu)) {
      Error(where + ": the lines field " + words[6] + " does not fit " + std::to_string(ExpectedLines) + " lines");
    }
    Part = number;
    PartLines = 0;
    InPart = true;
  }

  void CodeLine(std::string_view line) {
    const std::string where =
        "part " + std::to_string(Part) + " code line " + std::to_string(PartLines);
    std::string why;
    const std::optional<SevenPlusCodeLine> read = ReadSevenPlusCodeLine(line, why);
    if (!read) {
      Error(where + " " + why);
      return;
    }
    if (read->Number != PartLines) {
      Error(where + " is numbered " + std::to_string(read->Number));
    }
    PartBytes += read->Bytes;
    ++PartLines;
  }

  void Footer(std::string_view line) {
    const std::string where = "footer of part " + std::to_string(Part);
    std::string why;
    if (!SevenPlusFrameChecksHold(line, why)) Error(where + " " + why);
    if (static_cast<unsigned char>(line[65]) != 0xDB) Error(where + ": character 65 is not DBh");
    const std::vector<std::string> words = Words(line.substr(0, 62));
    if (words.size() != 3 || words[0] != "stop_7+." || words[2].size() != 10 || words[2].front() != '[' ||
        words[2].back() != ']' || !IsHex(words[2].substr(1, 8), 8)) {
      Error(where + ": fields are not as the format has them");
    } else {
      Out.DateField = words[2].substr(1, 8);
    }
    if (PartLines != ExpectedLines) {
      Error("part " + std::to_string(Part) + " has " + std::to_string(PartLines) + " code lines instead of " +
            std::to_string(ExpectedLines));
    }
    Out.PartsSeen.push_back({Part, PartLines, words.size() > 1 ? words[1] : ""});
    Out.Bytes += PartBytes;
    PartBytes.clear();
    InPart = false;
  }

  void Finish() {
    if (InPart) Error("part " + std::to_string(Part) + " has no footer");
    if (Out.PartsSeen.empty()) {
      Error("no 7plus part found");
      return;
    }
    if (Out.PartsSeen.size() != Out.Parts) {
      Error(std::to_string(Out.PartsSeen.size()) + " parts found of " + std::to_string(Out.Parts));
    }
    if (Out.Bytes.size() < Out.Size) {
      Error("only " + std::to_string(Out.Bytes.size()) + " bytes of " + std::to_string(Out.Size));
      return;
    }
    if (Out.Bytes.find_first_not_of('\0', Out.Size) != std::string::npos) Error("the filler bytes are not zero");
    Out.Bytes.resize(Out.Size);
  }
};

}  // namespace

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string EveryByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const std::array<unsigned char, 216>& SevenPlusCodeBytes() { return Codes().ByteOf; }

uint16_t TestSevenPlusCheck(std::string_view bytes) {
  uint16_t r = 0;
  for (char b : bytes) {
    r = static_cast<uint16_t>(TableValue(r >> 8) ^ (((r & 0xFF) << 8) | static_cast<unsigned char>(b)));
  }
  return r;
}

DecodedSevenPlus DecodeSevenPlus(std::string_view text) {
  Decoder decoder;
  for (std::string_view line : SevenPlusTextLines(text)) {
    if (line.substr(0, 7) == " go_7+.") {
      decoder.Header(line);
    } else if (line.substr(0, 9) == " stop_7+.") {
      if (decoder.InPart) decoder.Footer(line);
    } else if (decoder.InPart) {
      decoder.CodeLine(line);
    }
  }
  decoder.Finish();
  return decoder.Out;
}

}  // namespace orvatrix::testing
