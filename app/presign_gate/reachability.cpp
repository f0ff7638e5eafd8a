/*
 * Finds out whether the service's host accepts a TCP connection. probe_internet_reachable takes
 * the configured base URL, probe_target cuts host and port out of it, and the connection attempt
 * gives the answer. A missing address or an unusable URL reads as not reachable.
 */
#include "app/presign_gate/reachability.hpp"

#include <charconv>
#include <chrono>

#include "app/auth/service_address.hpp"
#include "platform/net/reachable.hpp"

namespace kalvex::presign_gate {
namespace {

constexpr std::chrono::seconds kConnectLimit{3};
constexpr std::size_t kAddressesTried = 2;

// The whole text must be a number: "8443" passes, while "8443x" stops short of the end and "65536"
// is over the range, so both give none.
std::optional<std::uint16_t> read_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<ProbeTarget> probe_target(std::string_view base_url) {
  if (const auto scheme = base_url.find("://"); scheme != std::string_view::npos) {
    base_url.remove_prefix(scheme + 3);
  }
  // Without a path, query or fragment the search gives npos and substr keeps the whole rest.
  std::string_view authority = base_url.substr(0, base_url.find_first_of("/?#"));
  ProbeTarget target;
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host has colons of its own, so its port is looked for only after the bracket:
  // "[::1]:8443" gives "::1" and "8443".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    port = after.empty() ? after : after.substr(1);
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  target.host = std::string(host);
  // "host:" has an empty port and keeps the default 443.
  if (!port.empty()) {
    const auto number = read_port(port);
    if (!number) return std::nullopt;
    target.port = *number;
  }
  return target;
}

bool probe_internet_reachable() {
  const auto service = auth::service_address();
  if (!service) return false;
  const auto target = probe_target(service->base_url);
  return target && net::can_connect(target->host, target->port, kConnectLimit, kAddressesTried);
}

}  // namespace kalvex::presign_gate
