#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "base/bytes.hpp"
#include "core/revocation/fetcher.hpp"
#include "platform/http/client.hpp"

namespace kalvex::revocation_proxy {

inline constexpr std::string_view kUserAgent = "kalvex-vivu-vevar";
inline constexpr std::chrono::seconds kRequestTimeout{15};
inline constexpr int kAttempts = 3;
inline constexpr std::chrono::milliseconds kPauseAfterFailure{600};
inline constexpr std::size_t kMaxBodyBytes = 5'242'880;

using Pause = std::function<void(std::chrono::milliseconds)>;
using Attempt = std::function<http::Result<http::Response>()>;

// True when the URL, trimmed and with ASCII letters lowered, begins "http://"
// or "https://". Nothing else is examined.
bool is_http_url(std::string_view url);

// The body of a response that arrived: over kMaxBodyBytes is Malformed
// "response exceeds 5242880 bytes", a transfer that broke off is Transport
// "body: ...".
revocation::RevocationResult<Bytes> read_capped(const http::Response& response);

// Runs `attempt` up to kAttempts times with `pause` after each failure but
// the last. A transport failure or a status outside 200-299 fails the
// attempt (texts "<label>: ..." and "<label> status 503 Service
// Unavailable"); a 2xx status ends the loop with read_capped of its body,
// which is not retried. After the last failure its error is returned.
revocation::RevocationResult<Bytes> with_retry(std::string_view label, const Attempt& attempt,
                                               const Pause& pause);

struct FetcherSettings {
  // Waits between attempts; tests pass one that records instead of sleeping.
  Pause pause = [](std::chrono::milliseconds length) { std::this_thread::sleep_for(length); };
  // Trusted instead of the system's CA bundle (tests with a TLS peer).
  std::optional<std::filesystem::path> ca_file;
};

// The application's OCSP and CRL transport for the signing engine: blocking
// HTTP(S) with TLS verification, 15 seconds per request, no redirects, the
// user agent "kalvex-vivu-vevar", three attempts 600 ms apart and bodies of at
// most 5 MiB. Used only from blocking threads, as it sleeps between attempts.
class HttpRevocationFetcher final : public revocation::RevocationFetcher {
 public:
  // Fails with Transport "client build: ..." when no HTTP client can be made.
  static revocation::RevocationResult<HttpRevocationFetcher> create(FetcherSettings settings = {});

  // NoEndpoint, with nothing sent, for a URL that is_http_url refuses.
  revocation::RevocationResult<Bytes> fetch_ocsp(std::string_view url, ByteView request) override;
  revocation::RevocationResult<Bytes> fetch_crl(std::string_view url) override;

 private:
  HttpRevocationFetcher(http::Client client, Pause pause)
      : client_(std::move(client)), pause_(std::move(pause)) {}

  revocation::RevocationResult<Bytes> fetch(std::string_view label,
                                            const http::Request& request) const;

  http::Client client_;
  Pause pause_;
};

}  // namespace kalvex::revocation_proxy
