// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "text/AsciiText.h"

namespace orvatrix {

namespace {

void WriteTo(Console& console, ConsoleChannel channel, std::string_view text) {
  const bool error = channel == ConsoleChannel::Error;
  std::string* capture = error ? console.CapturedErrors : console.CapturedOutput;
  if (capture != nullptr) {
    capture->append(text);
    return;
  }
  const int fd = error ? console.ErrorFd : console.OutputFd;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a console that cannot be written is not a failure of the run
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void FlushPendingLine(Console& console) {
  if (console.Ansi || console.PendingLine.empty()) return;
  std::string line(TrimTrailingBlanks(console.PendingLine));
  console.PendingLine.clear();
  if (line.empty()) return;
  line += '\n';
  WriteTo(console, ConsoleChannel::Status, line);
}

}  // namespace

Console ProcessConsole() {
  Console console;
  console.Ansi = ::isatty(1) == 1;
  console.ErrorAnsi = ::isatty(2) == 1;
  return console;
}

void ConsoleCursor(Console& console, int& row, int& column) {
  row = 25;
  column = 1;
  if (!console.Ansi || console.CapturedOutput != nullptr || ::isatty(0) != 1) return;
  termios saved;
  if (::tcgetattr(0, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(0, TCSANOW, &raw) != 0) return;
  WriteTo(console, ConsoleChannel::Status, "\x1b[6n");
  std::string answer;
  pollfd input{0, POLLIN, 0};
  while (answer.size() < 32 && ::poll(&input, 1, 200) > 0) {
    char c;
    if (::read(0, &c, 1) != 1) break;
    answer += c;
    if (c == 'R') break;
  }
  ::tcsetattr(0, TCSANOW, &saved);
  int r = 0, c = 0;
  const size_t start = answer.find("\x1b[");
  if (start != std::string::npos && std::sscanf(answer.c_str() + start, "\x1b[%d;%dR", &r, &c) == 2 && r > 0 &&
      c > 0) {
    row = r;
    column = c;
  }
}

void ConsoleMoveTo(Console& console, int row, int column) {
  if (!console.Ansi) {
    FlushPendingLine(console);
    return;
  }
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  WriteTo(console, ConsoleChannel::Status, sequence);
}

void ConsoleWrite(Console& console, std::string_view text, bool lineEnd, ConsoleChannel channel) {
  if (console.Ansi && channel == ConsoleChannel::Error) {
    // The message replaces what the row held from the cursor on.
    WriteTo(console, ConsoleChannel::Status, "\x1b[K");
    WriteTo(console, channel, text);
    if (lineEnd) WriteTo(console, channel, console.ErrorAnsi ? "\r\n" : "\n");
    return;
  }
  if (console.Ansi) {
    WriteTo(console, channel, text);
    if (lineEnd) WriteTo(console, channel, "\r\n");
    return;
  }
  if (channel == ConsoleChannel::Error) {
    FlushPendingLine(console);
    std::string line(text);
    if (lineEnd) line += '\n';
    WriteTo(console, channel, line);
    return;
  }
  console.PendingLine.append(text);
  if (lineEnd) FlushPendingLine(console);
}

void ConsoleBeep(Console& console) {
  if (console.Ansi) WriteTo(console, ConsoleChannel::Status, "\a");
}

void ConsoleFinish(Console& console) { FlushPendingLine(console); }

void ShowOnStatusRow(Console& console, std::string_view text) {
  ConsoleMoveTo(console, 24, 1);
  ConsoleWrite(console, text.substr(0, 80), false);
}

}  // namespace orvatrix
