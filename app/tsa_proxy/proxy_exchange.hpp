#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "app/auth/service_address.hpp"
#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "platform/http/client.hpp"

// One POST to the service's timestamp proxy: {"hash":"<hex SHA-256>"} with
// the access token as bearer, over TLS against the system's roots (and the
// test hooks' extra CA), 30 seconds in all, no redirects.
namespace kalvex::tsa_proxy {

inline constexpr std::string_view kUserAgent = "kalvex-vivu-vevar/0.3.2";
inline constexpr std::chrono::seconds kProxyLimit{30};

// The base URL without its trailing '/'s, then "/api/v2/auth/rfc3161".
std::string proxy_url(std::string_view api_base);

http::Result<http::Client> proxy_client(const auth::ServiceAddress& service);

// Sends the digest; the bearer header's copy of the token is wiped after.
http::Result<http::Response> post_digest(const http::Client& client,
                                         const auth::ServiceAddress& service,
                                         const SecretBuffer& access_token, ByteView digest);

// The body as UTF-8 with invalid sequences replaced; one that could not be
// read is empty.
std::string lossy_body(const http::Response& response);

}  // namespace kalvex::tsa_proxy
