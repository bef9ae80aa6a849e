/*
 * Answers multiplex calls from a text file held in memory. FileCallbook reads the file whole,
 * ParseCallbook turns it into a map from upper-case call to name, and the returned function
 * searches that map on each look-up, changing only AX or the reply buffer. The file is read once,
 * so later edits show only after another FileCallbook call.
 */
#include "platform/Callbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

constexpr uint8_t kLookupCommand = 0x04;
constexpr size_t kCallOffset = 6;

bool ReadHostFile(const std::string& hostPath, std::string& contents) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    contents.append(block, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

std::map<std::string, std::string> ParseCallbook(const std::string& contents) {
  std::map<std::string, std::string> names;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string_view line(contents.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimLeadingBlanks(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    const std::string call = ToUpperAscii(line.substr(0, blank));
    const std::string_view name =
        blank == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(blank));
    // emplace keeps the entry already there, so the earlier line wins when a call is listed twice;
    // a call without a name is kept with an empty one.
    names.emplace(call, std::string(name));
  }
  return names;
}

}  // namespace

MultiplexInterrupt NoCallbook() {
  return [](MultiplexRegisters&, std::string&, std::string&) {};
}

MultiplexInterrupt FileCallbook(const std::string& hostPath, std::string& warning) {
  std::string contents;
  if (!ReadHostFile(hostPath, contents)) {
    warning = "orvatrix: callbook file " + hostPath + " cannot be read (" + std::strerror(errno) +
              "); replies carry no names";
    return NoCallbook();
  }
  // Copies of the returned function share this one map, which lives as long as the last of them.
  auto names = std::make_shared<const std::map<std::string, std::string>>(ParseCallbook(contents));
  return [names](MultiplexRegisters& registers, std::string& command, std::string& reply) {
    const uint8_t function = registers.AX & 0xFF;
    if (function == 0x00) {
      // Only AL changes: AX C000h comes back as C001h.
      registers.AX = static_cast<uint16_t>((registers.AX & 0xFF00) | 0x01);
      return;
    }
    if (function != 0x01 || command.size() <= kCallOffset ||
        static_cast<uint8_t>(command[0]) != kLookupCommand) {
      return;
    }
    const size_t blank = command.find(' ', kCallOffset);
    // Without a blank after the call, the count is far larger than the record and substr stops at
    // its end.
    const std::string call = ToUpperAscii(std::string_view(command).substr(kCallOffset, blank - kCallOffset));
    const auto found = names->find(call);
    if (found == names->end() || reply.size() < kCallbookNameOffset + kCallbookNameSize) return;
    reply.replace(0, std::min(call.size(), kCallbookNameOffset), call.substr(0, kCallbookNameOffset));
    // An 11-character name fills offsets 70 to 80 and leaves 81 for the ending zero. Both replaces
    // swap equal lengths, so the reply keeps its size.
    const std::string name = found->second.substr(0, kCallbookNameSize - 1);
    reply.replace(kCallbookNameOffset, name.size(), name);
    reply[kCallbookNameOffset + name.size()] = '\0';
  };
}

}  // namespace orvatrix
