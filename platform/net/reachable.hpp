#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvex::net {

// Whether a TCP connection to host:port opens: the first `max_addresses`
// resolved addresses are tried in turn, each within `timeout`; the first
// connection that opens is closed at once. No data is sent.
bool can_connect(std::string_view host, std::uint16_t port, std::chrono::milliseconds timeout,
                 std::size_t max_addresses);

}  // namespace kalvex::net
