#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::net {

// "resolve: ...", "no address", "connect: ...", "timeout: ...", "write: ...",
// "read: ...", "response exceeds N bytes".
struct Error {
  std::string text;
};

// One plain exchange: connects to the first address of host:port, sends
// `request` in one write, and reads until the peer closes. `timeout` bounds
// the connection and each single read or write.
std::expected<Bytes, Error> tcp_exchange(std::string_view host, std::uint16_t port,
                                         ByteView request, std::chrono::milliseconds timeout,
                                         std::size_t max_response);

}  // namespace kalvex::net
