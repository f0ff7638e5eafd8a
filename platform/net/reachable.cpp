/*
 * Probes a host by connecting to its resolved addresses in turn until one answers, using a fresh
 * socket for each.
 */
#include "platform/net/reachable.hpp"

#include <sys/socket.h>

#include "platform/net/connect.hpp"

namespace kalvex::net {

bool can_connect(std::string_view host, std::uint16_t port, std::chrono::milliseconds timeout,
                 std::size_t max_addresses) {
  const auto addresses = resolve(host, port);
  if (!addresses) return false;
  std::size_t tried = 0;
  // An address whose socket cannot be created also counts as tried. With a limit of 2 and 3000 ms
  // each, connecting takes about 6 s at worst.
  for (const addrinfo* address = addresses->get(); address != nullptr && tried < max_addresses;
       address = address->ai_next, ++tried) {
    const Socket socket(
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (socket.fd >= 0 && connect_within(socket.fd, *address, timeout)) return true;
  }
  return false;
}

}  // namespace kalvex::net
