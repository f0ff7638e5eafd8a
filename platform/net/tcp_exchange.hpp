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
enum class ErrorKind {
  Resolve,   // the name gives no address
  Connect,   // no connection within the time limit, or the socket refused its options
  Io,        // a write or read failed or timed out
  TooLarge,  // the response grew past the cap
};

struct Error {
  ErrorKind kind;
  std::string text;
};

inline const std::string& display(const Error& e) { return e.text; }

// One plain exchange: connects to the first address of host:port, sends
// `request` in one write, and reads until the peer closes. `timeout` bounds
// the connection and each single read or write.
std::expected<Bytes, Error> tcp_exchange(std::string_view host, std::uint16_t port,
                                         ByteView request, std::chrono::milliseconds timeout,
                                         std::size_t max_response);

}  // namespace kalvex::net
