// SPDX-License-Identifier: GPL-3.0-or-later
// The console of an 80-column, 25-row text screen.
//
// On a terminal, cursor moves and the beep are VT100/ANSI sequences.
// Otherwise (cron, systemd, pipes, tests) moves and the beep do nothing; text
// placed on a row is written as one plain line with its trailing blanks removed,
// so that a log of the run shows one line per status update. Error messages go
// to standard error either way, so that "2>file" keeps them; nothing clears the
// screen, so that the status row stays for the sysop to read beside them.
#pragma once

#include <string>
#include <string_view>

namespace orvatrix {

enum class ConsoleChannel { Status, Error };

struct Console {
  bool Ansi = false;
  // Whether standard error is a terminal too: its lines then end with CR LF.
  bool ErrorAnsi = false;
  int OutputFd = 1;
  int ErrorFd = 2;
  // When set (tests), text goes here instead of to the descriptors.
  std::string* CapturedOutput = nullptr;
  std::string* CapturedErrors = nullptr;
  // Plain mode: the text written on the current row since the last line end.
  std::string PendingLine;
};

// The console of this process: ANSI when standard output is a terminal.
Console ProcessConsole();

// The cursor position (rows and columns from 1); without an answer from the
// terminal, or in plain mode, row 25, column 1.
void ConsoleCursor(Console& console, int& row, int& column);
void ConsoleMoveTo(Console& console, int row, int column);
void ConsoleWrite(Console& console, std::string_view text, bool lineEnd,
                  ConsoleChannel channel = ConsoleChannel::Status);
void ConsoleBeep(Console& console);
// Writes the first 80 characters of `text` on the status row, row 24.
void ShowOnStatusRow(Console& console, std::string_view text);
// Ends a pending plain line; called before the program ends.
void ConsoleFinish(Console& console);

}  // namespace orvatrix
