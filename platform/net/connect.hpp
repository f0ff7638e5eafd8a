#pragma once

#include <netdb.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "platform/net/tcp_exchange.hpp"

// The resolve and connect steps the plain TCP calls share.
namespace kalvex::net {

struct Socket {
  int fd = -1;
  Socket() = default;
  explicit Socket(int descriptor) : fd(descriptor) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

using Addresses = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// "<step>: <strerror>" of that kind.
std::unexpected<Error> fail(ErrorKind kind, std::string_view step, int error);

// The stream addresses of host:port through the system resolver ("resolve:
// ...", "no address").
std::expected<Addresses, Error> resolve(std::string_view host, std::uint16_t port);

// Connects the socket to the address within the time limit; the socket is
// left blocking.
std::expected<void, Error> connect_within(int fd, const addrinfo& address,
                                          std::chrono::milliseconds timeout);

}  // namespace kalvex::net
