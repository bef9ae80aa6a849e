/*
 * Answers questions about the machine with C library and Linux calls and bundles the means to ask
 * them into a Host. SystemHost stores the functions themselves, so the clock, the free memory and
 * the environment are asked anew at each call, while the callbook is settled once, when the Host
 * is built.
 */
#include "platform/Host.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvatrix {

LocalTime SystemNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  LocalTime time;
  // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and leaves as 2024
  // and 3.
  time.Year = parts.tm_year + 1900;
  time.Month = parts.tm_mon + 1;
  time.Day = parts.tm_mday;
  time.Hour = parts.tm_hour;
  time.Minute = parts.tm_min;
  time.Second = parts.tm_sec;
  return time;
}

uint64_t SystemFreeMemory() {
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
      unsigned long long kilobytes = 0;
      // Gives 1 only on the MemAvailable line, as the literal text must match before the number is
      // read.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
        std::fclose(meminfo);
        return static_cast<uint64_t>(kilobytes) * 1024;
      }
    }
    std::fclose(meminfo);
  }
  struct sysinfo info;
  // freeram counts units of mem_unit bytes; widening it first keeps the product from wrapping
  // where unsigned long has 32 bits.
  if (::sysinfo(&info) == 0) return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  return 0;
}

std::optional<std::string> SystemEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> OtherOwnerOfWorkingDirectory() {
  struct stat info;
  // The order matters: info is filled only once stat has succeeded.
  if (::geteuid() != 0 || ::stat(".", &info) != 0 || info.st_uid == 0) return std::nullopt;
  if (const passwd* owner = ::getpwuid(info.st_uid)) return std::string(owner->pw_name);
  // A uid without a passwd entry still gets a text: 1234 gives #1234.
  return "#" + std::to_string(info.st_uid);
}

Host SystemHost() {
  Host host;
  host.Now = SystemNow;
  host.FreeMemory = SystemFreeMemory;
  host.Environment = SystemEnvironment;
  host.TheConsole = ProcessConsole();
  host.Multiplex = NoCallbook();
  // A variable set to nothing counts as unset.
  if (const char* callbook = std::getenv(kCallbookVariable); callbook != nullptr && *callbook != '\0') {
    std::string warning;
    host.Multiplex = FileCallbook(callbook, warning);
    if (!warning.empty()) {
      warning += '\n';
      if (::write(2, warning.data(), warning.size()) < 0) {
        // Nothing more can be done about a warning that cannot be shown.
      }
    }
  }
  return host;
}

}  // namespace orvatrix
