#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/tsp/tsa_client.hpp"

namespace kalvex::tsp {

// An RFC 3161 authority reached by URL. An http:// URL (or one without a
// scheme) is spoken in plain HTTP/1.1 over TCP, one connection per request;
// an https:// URL goes over TLS with certificate and host checks.
class HttpTsaClient : public TsaClient {
 public:
  // "invalid port", "empty host", or "unsupported scheme: ..." as Transport.
  // `ca_file`, a PEM bundle, is trusted for https instead of the system's
  // store (tests trust their own root with it).
  static TsaResult<HttpTsaClient> from_url(
      std::string_view url, std::optional<std::filesystem::path> ca_file = std::nullopt);

  TsaResult<Bytes> request_timestamp(ByteView request) override;

  const std::string& host() const { return host_; }
  const std::string& path() const { return path_; }
  std::uint16_t port() const { return port_; }
  bool tls() const { return tls_; }

 private:
  TsaResult<Bytes> request_plain(ByteView request) const;
  TsaResult<Bytes> request_tls(ByteView request) const;

  std::string host_;
  std::string path_;
  std::optional<std::filesystem::path> ca_file_;
  std::chrono::seconds timeout_{20};
  std::uint16_t port_ = 80;
  bool tls_ = false;
};

// Decodes an HTTP body in chunked transfer coding.
TsaResult<Bytes> dechunk(ByteView body);

// The body of a raw HTTP response, accepted when its status line says 200.
TsaResult<Bytes> response_body(ByteView response);

}  // namespace kalvex::tsp
