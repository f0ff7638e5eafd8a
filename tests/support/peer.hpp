#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "platform/http/client.hpp"
#include "platform/process/child.hpp"

namespace kalvex::testing {

// A request as a peer recorded it.
struct RecordedRequest {
  std::string method;
  std::string path;                            // with the knob segments
  std::map<std::string, std::string> headers;  // names in lower case
  Bytes body;
};

// The certificate a peer serves TLS with, and the root a client trusts it by.
struct TlsIdentity {
  std::filesystem::path cert_chain;  // PEM, the server's certificate first
  std::filesystem::path key;
  std::filesystem::path ca_file;
};

struct PeerSpec {
  std::string script;  // a file of tests/peers
  std::vector<std::string> args;
  std::filesystem::path log_file;  // receives the peer's log once it listens
  std::optional<TlsIdentity> tls;
};

// One of the loopback peers of tests/peers, running as a child process on
// 127.0.0.1 with a port the system chose. Stopping it (or dropping the object)
// kills it together with whatever it started.
class Peer {
 public:
  // Starts the peer and waits until it has announced its port and answered a
  // request; the error says why it did not.
  static std::expected<Peer, std::string> start(PeerSpec spec);

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with TLS) followed by `path`.
  std::string url(std::string_view path = "") const;

  std::expected<std::vector<RecordedRequest>, std::string> requests() const;
  std::expected<void, std::string> clear_requests() const;
  // A request to one of the peer's own /__ endpoints; the answer's body when
  // it is 200.
  std::expected<std::string, std::string> control_call(http::Method method, std::string_view path,
                                                       std::string_view body = "") const;
  // What the peer has logged so far, for failure messages.
  std::string log() const;

  void stop();

 private:
  Peer(process::Child child, std::uint16_t port, PeerSpec spec, http::Client client);
  std::expected<http::Response, std::string> control(http::Method method, std::string_view path,
                                                     std::string_view body = "") const;

  process::Child child_;
  std::uint16_t port_;
  PeerSpec spec_;
  http::Client client_;  // for the peer's control requests
};

}  // namespace kalvex::testing
