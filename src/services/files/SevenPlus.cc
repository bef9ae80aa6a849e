// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/files/SevenPlus.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

// The tables the format fixes, and the check's register stepped over several
// bytes at once. The check is linear over the bits (each step XORs a table
// value that is itself an XOR over the bits of its index), so n steps from a
// register r with input bytes b are F^n(r) XOR the steps of b from 0, where F is
// one step with a zero byte; F^n splits into a table for each byte of r.
struct Tables {
  // Digit d of the base-216 numbers is byte Code[d].
  std::array<unsigned char, 216> Code{};
  std::array<uint16_t, 256> Step{};
  // F^2, F^4 and F^64 of a register whose high byte is the index [0] or whose
  // low byte is the index [1].
  std::array<std::array<uint16_t, 256>, 2> Two{}, Four{}, SixtyFour{};
};

constexpr uint16_t StepZero(const std::array<uint16_t, 256>& step, uint16_t r) {
  return static_cast<uint16_t>(step[r >> 8] ^ ((r & 0xFF) << 8));
}

constexpr Tables MakeTables() {
  Tables t;
  size_t digit = 0;
  for (int byte = 0x21; byte <= 0xFC; ++byte) {
    if (byte == 0x2A || byte == 0x7F || byte == 0x91 || byte == 0x93) continue;
    t.Code[digit++] = static_cast<unsigned char>(byte);
  }
  constexpr uint16_t kBitValues[8] = {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4, 0x9188};
  for (int n = 0; n < 256; ++n) {
    uint16_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (n & (1 << bit)) value ^= kBitValues[bit];
    }
    t.Step[n] = value;
  }
  for (int side = 0; side < 2; ++side) {
    for (int n = 0; n < 256; ++n) {
      uint16_t r = static_cast<uint16_t>(side == 0 ? n << 8 : n);
      for (int steps = 1; steps <= 64; ++steps) {
        r = StepZero(t.Step, r);
        if (steps == 2) t.Two[side][n] = r;
        if (steps == 4) t.Four[side][n] = r;
      }
      t.SixtyFour[side][n] = r;
    }
  }
  return t;
}

constexpr Tables kTables = MakeTables();

inline uint16_t StepByte(uint16_t r, unsigned char byte) {
  return static_cast<uint16_t>(kTables.Step[r >> 8] ^ (((r & 0xFF) << 8) | byte));
}

// The register after four more bytes a, b, c, d.
inline uint16_t StepFour(uint16_t r, unsigned a, unsigned b, unsigned c, unsigned d) {
  return static_cast<uint16_t>(kTables.Four[0][r >> 8] ^ kTables.Four[1][r & 0xFF] ^ kTables.Two[0][a] ^
                               kTables.Two[1][b] ^ ((c << 8) | d));
}

inline uint16_t SixtyFourZeroSteps(uint16_t r) {
  return static_cast<uint16_t>(kTables.SixtyFour[0][r >> 8] ^ kTables.SixtyFour[1][r & 0xFF]);
}

inline uint64_t BigEndian64(const unsigned char* p) {
  uint64_t w = 0;
  for (int k = 0; k < 8; ++k) w = (w << 8) | p[k];
  return w;
}

inline uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The k-th 31-bit number (0 to 7) of a group of 31 bytes, read first byte
// first, most significant bit first. Numbers 0 to 6 are read from the eight
// bytes at their first byte, which all lie within the group.
inline uint32_t GroupNumber(const unsigned char* group, unsigned k) {
  if (k == 7) return BigEndian32(group + 27) & 0x7FFFFFFFu;
  const unsigned bit = 31 * k;
  return static_cast<uint32_t>(BigEndian64(group + (bit >> 3)) >> (33 - (bit & 7))) & 0x7FFFFFFFu;
}

// Writes a number as `count` base-216 digits, least significant first.
inline void PutDigits(char* out, uint32_t value, int count) {
  for (int k = 0; k < count; ++k) {
    out[k] = static_cast<char>(kTables.Code[value % 216]);
    value /= 216;
  }
}

// The one-character check and the two-character reverse check that end a
// header or footer line: over characters 0-65, and over 66 down to 0.
void EndWithChecks(std::string& line) {
  line += static_cast<char>(kTables.Code[SevenPlusCheck(line) % 216]);
  uint16_t r = 0;
  for (size_t k = line.size(); k-- > 0;) r = StepByte(r, static_cast<unsigned char>(line[k]));
  char digits[2];
  PutDigits(digits, r & 0x7FFFu, 2);
  line.append(digits, 2);
}

constexpr bool IsReplacedInName(unsigned char c) {
  if (c < 0x20 || c > 0x7E) return true;
  return std::string_view(" <>=,';:*?&[]{}|^()/.\\\"~+@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string NamePart(std::string_view text, size_t width) {
  std::string part;
  for (char c : text.substr(0, width)) {
    const unsigned char u = static_cast<unsigned char>(c);
    part += IsReplacedInName(u) ? '_' : static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
  }
  return part;
}

constexpr const char* kCheckMarks = "\xB0\xB1\xB2";
constexpr char kNoLongName = '\xDB';

}  // namespace

std::string SevenPlusNameText(const SevenPlusName& name) {
  return ToUpperAscii(name.Extension.empty() ? name.Base : name.Base + "." + name.Extension);
}

std::string SevenPlusFormatted(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

SevenPlusName SevenPlusDosName(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {NamePart(fileName, 8), ""};
  return {NamePart(fileName.substr(0, dot), 8), NamePart(fileName.substr(dot + 1), 3)};
}

std::string SevenPlusPartFileName(const SevenPlusName& name, uint32_t part, uint32_t parts) {
  return name.Base + (parts == 1 ? std::string(".7pl") : SevenPlusFormatted(".p%02x", part));
}

uint32_t DosDateWord(const LocalTime& time) {
  if (time.Year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
  if (time.Year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  return (static_cast<uint32_t>(time.Year - 1980) << 25) | (static_cast<uint32_t>(time.Month) << 21) |
         (static_cast<uint32_t>(time.Day) << 16) | (static_cast<uint32_t>(time.Hour) << 11) |
         (static_cast<uint32_t>(time.Minute) << 5) | static_cast<uint32_t>(time.Second / 2);
}

uint32_t SevenPlusLayout::LinesInPart(uint32_t part) const {
  if (part < Parts) return LinesPerPart;
  return static_cast<uint32_t>(CodeLines() - static_cast<uint64_t>(Parts - 1) * LinesPerPart);
}

uint64_t SevenPlusLayout::PartOffset(uint32_t part) const {
  return static_cast<uint64_t>(part - 1) * LinesPerPart * kSevenPlusLineBytes;
}

uint64_t SevenPlusLayout::PartBytes(uint32_t part) const {
  return std::min<uint64_t>(Size - PartOffset(part), static_cast<uint64_t>(LinesInPart(part)) * kSevenPlusLineBytes);
}

std::optional<SevenPlusLayout> SevenPlusLayoutFor(uint64_t size, uint32_t linesPerPart) {
  if (size == 0 || linesPerPart == 0 || linesPerPart > kSevenPlusMostLinesPerPart) return std::nullopt;
  SevenPlusLayout layout;
  layout.Size = size;
  const uint64_t lines = layout.CodeLines();
  layout.LinesPerPart = static_cast<uint32_t>(std::min<uint64_t>(linesPerPart, lines));
  const uint64_t parts = (lines + layout.LinesPerPart - 1) / layout.LinesPerPart;
  if (parts > kSevenPlusMostParts) return std::nullopt;
  layout.Parts = static_cast<uint32_t>(parts);
  return layout;
}

std::string SevenPlusHeaderLine(const SevenPlusFile& file, uint32_t part) {
  const SevenPlusLayout& layout = file.Layout;
  std::string name = SevenPlusNameText(file.Name);
  name.resize(12, ' ');
  std::string line = " go_7+. " + SevenPlusFormatted("%03u", part) + " of " + SevenPlusFormatted("%03u", layout.Parts) + " " + name +
                     " " + SevenPlusFormatted("%07u", static_cast<unsigned>(layout.Size)) + " " +
                     SevenPlusFormatted("%04X", (layout.LinesInPart(part) * 64u) & 0xFFFFu) + " " +
                     SevenPlusFormatted("%03X", layout.LinesPerPart) + " (7PLUS v2.2) " + kCheckMarks + kNoLongName;
  EndWithChecks(line);
  return line;
}

std::string SevenPlusFooterLine(const SevenPlusFile& file, uint32_t part) {
  const uint32_t parts = file.Layout.Parts;
  const std::string partName =
      parts == 1 ? std::string(".7PL") : SevenPlusFormatted(".P%02X", part) + SevenPlusFormatted("/%02X", parts);
  std::string line = " stop_7+. (" + ToUpperAscii(file.Name.Base) + partName + ") [" + SevenPlusFormatted("%08X", file.DosDate) + "]";
  line.resize(kSevenPlusLineLength - 7, ' ');
  line += kCheckMarks;
  line += kNoLongName;
  EndWithChecks(line);
  return line;
}

void EncodeSevenPlusCodeLines(const unsigned char* bytes, size_t lines, uint32_t firstLineNumber, char* out) {
  const unsigned char* code = kTables.Code.data();
  for (size_t n = 0; n < lines; ++n, bytes += kSevenPlusLineBytes, out += kSevenPlusWrittenLine) {
    unsigned char* c = reinterpret_cast<unsigned char*>(out);
    for (unsigned group = 0; group < 2; ++group) {
      for (unsigned k = 0; k < 8; ++k) {
        uint32_t value = GroupNumber(bytes + 31 * group, k);
        unsigned char* digits = c + 32 * group + 4 * k;
        digits[0] = code[value % 216];
        value /= 216;
        digits[1] = code[value % 216];
        value /= 216;
        digits[2] = code[value % 216];
        digits[3] = code[value / 216];
      }
    }
    // The forward check over characters 0-63 and the reverse one over 63 down
    // to 0 are independent chains; the reverse check proper also starts with
    // characters 66, 65 and 64, which depend on the forward one, and is joined
    // from the two afterwards.
    uint16_t forward = 0;
    uint16_t backward = 0;
    for (int q = 0; q < 64; q += 4) {
      forward = StepFour(forward, c[q], c[q + 1], c[q + 2], c[q + 3]);
      backward = StepFour(backward, c[63 - q], c[62 - q], c[61 - q], c[60 - q]);
    }
    const uint32_t numbered = ((firstLineNumber + static_cast<uint32_t>(n)) << 14) | (forward & 0x3FFFu);
    c[64] = code[numbered % 216];
    c[65] = code[numbered / 216 % 216];
    c[66] = code[numbered / (216 * 216)];
    const uint16_t lead = static_cast<uint16_t>(kTables.Step[c[66]] ^ ((c[65] << 8) | c[64]));
    const uint32_t reverse = (SixtyFourZeroSteps(lead) ^ backward) & 0x7FFFu;
    c[67] = code[reverse % 216];
    c[68] = code[reverse / 216];
    c[69] = '\r';
    c[70] = '\n';
  }
}

bool SevenPlusCodeLineIsBbsCommand(const unsigned char* bytes) {
  uint32_t value = GroupNumber(bytes, 0);
  char start[3];
  for (char& c : start) {
    c = static_cast<char>(kTables.Code[value % 216]);
    value /= 216;
  }
  if (start[0] != '/') return false;
  const char second = static_cast<char>(start[1] & ~0x20);
  const char third = static_cast<char>(start[2] & ~0x20);
  return (second == 'E' && third == 'X') || (second == 'A' && third == 'B');
}

uint16_t SevenPlusCheck(std::string_view bytes, uint16_t from) {
  uint16_t r = from;
  for (char b : bytes) r = StepByte(r, static_cast<unsigned char>(b));
  return r;
}

}  // namespace orvatrix
