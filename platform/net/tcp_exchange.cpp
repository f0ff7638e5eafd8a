/*
 * Sends a request over a new TCP connection and collects the reply until the peer closes. The
 * socket connects under connect_within's own limit, then gets kernel send and receive timeouts for
 * the blocking loops that follow. The Socket object closes it on every return.
 */
#include "platform/net/tcp_exchange.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/connect.hpp"

namespace kalvex::net {
namespace {

std::expected<void, Error> set_timeouts(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  // timeval wants whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
  // All zero would mean no timeout.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0) {
    return fail(ErrorKind::Connect, "timeout", errno);
  }
  return {};
}

}  // namespace

std::expected<Bytes, Error> tcp_exchange(std::string_view host, std::uint16_t port,
                                         ByteView request, std::chrono::milliseconds timeout,
                                         std::size_t max_response) {
  auto addresses = resolve(host, port);
  if (!addresses) return std::unexpected(addresses.error());
  const addrinfo* found = addresses->get();

  Socket socket{::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol)};
  if (socket.fd < 0) return fail(ErrorKind::Connect, "connect", errno);
  if (auto connected = connect_within(socket.fd, *found, timeout); !connected) {
    return std::unexpected(connected.error());
  }
  if (auto limited = set_timeouts(socket.fd, timeout); !limited) {
    return std::unexpected(limited.error());
  }
  for (std::size_t sent = 0; sent < request.size();) {
    // send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
    // closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(socket.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(ErrorKind::Io, "write", n < 0 ? errno : EPIPE);
    sent += static_cast<std::size_t>(n);
  }
  Bytes response;
  std::uint8_t buffer[16384];
  while (true) {
    const ssize_t n = ::recv(socket.fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ErrorKind::Io, "read", errno);
    if (n == 0) break;
    // Checked before appending, so `response` never outgrows the cap; a reply of exactly
    // max_response bytes is accepted.
    if (response.size() + static_cast<std::size_t>(n) > max_response) {
      return std::unexpected(Error{ErrorKind::TooLarge,
                                   "response exceeds " + std::to_string(max_response) + " bytes"});
    }
    response.insert(response.end(), buffer, buffer + n);
  }
  return response;
}

}  // namespace kalvex::net
