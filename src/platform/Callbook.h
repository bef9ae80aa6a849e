// The resident callbook program, reached the way DOS programs reach it: a call of
// the multiplex interrupt 2Fh with a register set and the two buffers that DS:SI
// and ES:DI point to. The interrupt may change the registers and the buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvatrix {

struct MultiplexRegisters {
  uint16_t AX = 0;
  uint16_t BX = 0;
  uint16_t CX = 0;
  uint16_t DX = 0;
  uint16_t BP = 0;
  uint16_t SI = 0;
  uint16_t DI = 0;
  uint16_t Flags = 0;
  uint16_t DS = 0;
  uint16_t ES = 0;
};

// `command` is the record at DS:SI, `reply` the buffer at ES:DI.
using MultiplexInterrupt =
    std::function<void(MultiplexRegisters& registers, std::string& command, std::string& reply)>;

// A host without a resident callbook: nothing answers, nothing changes.
MultiplexInterrupt NoCallbook();

// The environment variable that names the callbook file of this host.
inline constexpr const char* kCallbookVariable = "ORVATRIX_CALLBOOK";

// Offset and size of the name field in the look-up reply buffer.
constexpr size_t kCallbookNameOffset = 70;
constexpr size_t kCallbookNameSize = 12;

// The callbook played from a text file: one call per line, one or more blanks,
// then the name (trailing blanks dropped); blank lines and lines beginning with
// "#" are ignored; calls match without regard to case. It answers the presence
// test on any multiplex number, ignores the preparatory call, and answers a
// look-up of a listed call with the call at the start of the reply buffer and the
// name, cut to 11 characters and ended by 00h, in the name field. A file that
// cannot be read gives NoCallbook and a warning in `warning`.
MultiplexInterrupt FileCallbook(const std::string& hostPath, std::string& warning);

}  // namespace orvatrix
