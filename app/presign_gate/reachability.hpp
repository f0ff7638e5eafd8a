#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex::presign_gate {

struct ProbeTarget {
  std::string host;
  std::uint16_t port = 443;
};

// The host and port of an https base URL ("https://host[:port][/...]",
// "[v6]" hosts included), 443 when it names none; none when it has no host
// or a port that is not one.
std::optional<ProbeTarget> probe_target(std::string_view base_url);

// Whether this machine reaches the service's API host at all: one TCP
// connection to it (at most two addresses, 3 seconds each, no data), which
// tells a machine without internet from a revocation service that is down.
// Blocks for up to 6 seconds.
bool probe_internet_reachable();

}  // namespace kalvex::presign_gate
