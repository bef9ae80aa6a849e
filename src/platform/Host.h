// Everything the run takes from the machine besides files: the clock, the free
// memory, the environment, the callbook and the console. A run holds one Host;
// tests build their own to fix the date, the memory figure, the console or the
// callbook.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Callbook.h"
#include "platform/Console.h"
#include "text/DateTimeText.h"

namespace orvatrix {

struct Host {
  std::function<LocalTime()> Now;
  // Memory still free for new data, in bytes.
  std::function<uint64_t()> FreeMemory;
  std::function<std::optional<std::string>(const std::string& name)> Environment;
  MultiplexInterrupt Multiplex;
  Console TheConsole;
};

// The local date and time (TZ honoured).
LocalTime SystemNow();

// The host's available memory: MemAvailable of /proc/meminfo, else sysinfo.
uint64_t SystemFreeMemory();

std::optional<std::string> SystemEnvironment(const std::string& name);

// The user who owns the current directory, when this process runs as root and
// that user is another: runs there must be that user's, or they leave files the
// user's own runs cannot write. Nothing otherwise.
std::optional<std::string> OtherOwnerOfWorkingDirectory();

// The host as this process sees it. The callbook is the file that
// ORVATRIX_CALLBOOK names, when it does; an unreadable one leaves a warning on
// standard error.
Host SystemHost();

}  // namespace orvatrix
