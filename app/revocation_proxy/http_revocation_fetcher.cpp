/*
 * Fetches OCSP answers and CRLs over HTTP for the revocation check. fetch_ocsp and fetch_crl each
 * build a request and pass it to fetch, which refuses other URL schemes and then lets with_retry
 * drive the client. Failed attempts become RevocationError values and debug log lines, and a
 * successful status leads to read_capped, which decides whether the body is usable. The client's
 * limits are set once in create and hold for every request of the fetcher.
 */
#include "app/revocation_proxy/http_revocation_fetcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "base/text.hpp"
#include "platform/http/reason_phrase.hpp"
#include "platform/log/log.hpp"

namespace kalvex::revocation_proxy {
namespace {

constexpr log::Logger kLog{"revocation_proxy"};

using revocation::RevocationError;

// Only `text` is lowered, so the prefix must already be lower case. The comparison covers ASCII
// letters and does not depend on the locale.
bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  return std::ranges::equal(text.substr(0, lower_prefix.size()), lower_prefix, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
  });
}

// "503 Service Unavailable": the standard phrase, else the one the server sent.
std::string status_text(const http::Response& response) {
  std::string_view reason = http::standard_reason(response.status);
  if (reason.empty()) reason = response.reason;
  // HTTP/2 responses carry no reason phrase, so an unusual status may be left as the bare number.
  if (reason.empty()) return std::to_string(response.status);
  return fmt::format("{} {}", response.status, reason);
}

RevocationError transport_failure(std::string_view label, int attempt, const http::Error& error) {
  RevocationError failure = RevocationError::transport(fmt::format("{}: {}", label, error.text));
  kLog.debug("{}: attempt {}/{} failed: {}", label, attempt, kAttempts,
             revocation::diagnostic(failure));
  return failure;
}

RevocationError status_failure(std::string_view label, int attempt,
                               const http::Response& response) {
  const std::string status = status_text(response);
  kLog.debug("{}: attempt {}/{} non-success status {}", label, attempt, kAttempts, status);
  return RevocationError::transport(fmt::format("{} status {}", label, status));
}

}  // namespace

bool is_http_url(std::string_view url) {
  const std::string_view trimmed = text::trim(url);
  return starts_with_ignoring_case(trimmed, "http://") ||
         starts_with_ignoring_case(trimmed, "https://");
}

// Too large can show in two ways: the client stopped the transfer at its limit, or a complete body
// is over it. Both give the same Malformed error, while other broken transfers are Transport. A
// body of exactly 5242880 bytes is accepted.
revocation::RevocationResult<Bytes> read_capped(const http::Response& response) {
  const auto too_large = [] {
    return RevocationError::malformed(fmt::format("response exceeds {} bytes", kMaxBodyBytes));
  };
  if (!response.body) {
    if (response.body.error().kind == http::ErrorKind::BodyTooLarge) {
      return std::unexpected(too_large());
    }
    return std::unexpected(RevocationError::transport("body: " + response.body.error().text));
  }
  if (response.body->size() > kMaxBodyBytes) return std::unexpected(too_large());
  return *response.body;
}

revocation::RevocationResult<Bytes> with_retry(std::string_view label, const Attempt& attempt,
                                               const Pause& pause) {
  // The loop has no condition because each pass returns or pauses. With three attempts of up to 15
  // seconds and two pauses of 600 ms, one fetch can block for about 46.2 seconds.
  for (int number = 1;; ++number) {
    const auto response = attempt();
    if (response && response->status >= 200 && response->status <= 299) {
      // Returned even when the body is too large or broke off, so such an answer is not asked for
      // again.
      return read_capped(*response);
    }
    const RevocationError failure = response ? status_failure(label, number, *response)
                                             : transport_failure(label, number, response.error());
    if (number == kAttempts) return std::unexpected(failure);
    pause(kPauseAfterFailure);
  }
}

revocation::RevocationResult<HttpRevocationFetcher> HttpRevocationFetcher::create(
    FetcherSettings settings) {
  http::Options options;
  options.user_agent = kUserAgent;
  options.connect_timeout = kRequestTimeout;
  options.total_timeout = kRequestTimeout;
  options.max_body_bytes = kMaxBodyBytes;
  // A redirect is not followed, so a 302 counts as a failed attempt and is retried like a 503.
  options.max_redirects = 0;
  options.ca_file = std::move(settings.ca_file);
  auto client = http::Client::create(std::move(options));
  if (!client) {
    return std::unexpected(RevocationError::transport("client build: " + client.error().text));
  }
  return HttpRevocationFetcher(std::move(*client), std::move(settings.pause));
}

revocation::RevocationResult<Bytes> HttpRevocationFetcher::fetch_ocsp(std::string_view url,
                                                                      ByteView request) {
  // The request holds its own copies of the URL and the body, so every attempt sends the same
  // bytes.
  http::Request post;
  post.method = http::Method::Post;
  post.url = std::string(url);
  post.headers = {{"Content-Type", "application/ocsp-request"},
                  {"Accept", "application/ocsp-response"}};
  post.body.assign(request.begin(), request.end());
  return fetch("ocsp", post);
}

revocation::RevocationResult<Bytes> HttpRevocationFetcher::fetch_crl(std::string_view url) {
  http::Request request;
  request.url = std::string(url);
  return fetch("crl", request);
}

revocation::RevocationResult<Bytes> HttpRevocationFetcher::fetch(
    std::string_view label, const http::Request& request) const {
  // Refused before with_retry, so a URL of another scheme, such as ldap, costs neither an attempt
  // nor a pause.
  if (!is_http_url(request.url)) return std::unexpected(RevocationError::no_endpoint());
  // The lambda refers to `request` and to this object, which is enough because with_retry finishes
  // before fetch returns.
  return with_retry(
      label, [&] { return client_.send(request); }, pause_);
}

}  // namespace kalvex::revocation_proxy
