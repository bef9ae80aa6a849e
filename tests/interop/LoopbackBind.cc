// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into the scratch BBS (LD_PRELOAD) where the BBS integration test cannot
// give it a private network namespace. The BBS binds its telnet port to every
// interface and to a fixed port; here every IPv4 and IPv6 socket it binds is bound
// to the loopback address instead, on a port the kernel picks, so that the port is
// reachable from this host only and two scratch BBSes never compete for it.
// Nothing ever connects to that port: it only gives the BBS its channels.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

extern "C" int bind(int socket, const sockaddr* address, socklen_t length) {
  using BindFunction = int (*)(int, const sockaddr*, socklen_t);
  static const BindFunction next = reinterpret_cast<BindFunction>(dlsym(RTLD_NEXT, "bind"));
  if (address != nullptr && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in loopback;
    std::memcpy(&loopback, address, sizeof loopback);
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = 0;
    return next(socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
  }
  if (address != nullptr && address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 loopback;
    std::memcpy(&loopback, address, sizeof loopback);
    loopback.sin6_addr = in6addr_loopback;
    loopback.sin6_port = 0;
    return next(socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
  }
  return next(socket, address, length);
}
