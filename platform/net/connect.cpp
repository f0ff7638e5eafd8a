/*
 * Resolves a host name and opens a TCP connection with a time limit, reporting failures as an
 * Error that names the step. connect_within makes the socket non-blocking for the attempt, waits
 * in poll, then puts the original flags back.
 */
#include "platform/net/connect.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kalvex::net {

std::unexpected<Error> fail(ErrorKind kind, std::string_view step, int error) {
  return std::unexpected(Error{kind, std::string(step) + ": " + std::strerror(error)});
}

std::expected<Addresses, Error> resolve(std::string_view host, std::uint16_t port) {
  addrinfo hints{};
  // The family stays unspecified, so IPv4 and IPv6 both qualify; fixing the type avoids repeats of
  // an address for other socket types.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host_text(host);
  const std::string port_text = std::to_string(port);
  if (const int rc = ::getaddrinfo(host_text.c_str(), port_text.c_str(), &hints, &found); rc != 0) {
    return std::unexpected(
        Error{ErrorKind::Resolve, std::string("resolve: ") + ::gai_strerror(rc)});
  }
  Addresses addresses(found, ::freeaddrinfo);
  if (!found) return std::unexpected(Error{ErrorKind::Resolve, "no address"});
  return addresses;
}

std::expected<void, Error> connect_within(int fd, const addrinfo& address,
                                          std::chrono::milliseconds timeout) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    // EINPROGRESS means the attempt goes on in the background; an immediate success skips the wait
    // altogether.
    if (errno != EINPROGRESS) return fail(ErrorKind::Connect, "connect", errno);
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    if (ready == 0) return fail(ErrorKind::Connect, "connect", ETIMEDOUT);
    if (ready < 0) return fail(ErrorKind::Connect, "connect", errno);
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof(error);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) return fail(ErrorKind::Connect, "connect", error);
  }
  ::fcntl(fd, F_SETFL, flags);
  return {};
}

}  // namespace kalvex::net
