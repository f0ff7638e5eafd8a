/*
 * Builds the HTTP client and the single POST that carry a digest to the proxy, and turns the
 * reply's body into text. A caller makes the client with proxy_client, passes it to post_digest
 * with the same service and reads the body through lossy_body; judging the status is left to the
 * caller.
 */
#include "app/tsa_proxy/proxy_exchange.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace kalvex::tsa_proxy {

std::string proxy_url(std::string_view api_base) {
  while (api_base.ends_with('/')) api_base.remove_suffix(1);
  std::string url(api_base);
  url.append("/api/v2/auth/rfc3161");
  return url;
}

http::Result<http::Client> proxy_client(const auth::ServiceAddress& service) {
  http::Options options;
  options.user_agent = std::string(kUserAgent);
  options.connect_timeout = kProxyLimit;
  options.total_timeout = kProxyLimit;
  options.max_redirects = 0;
  options.extra_ca_file = service.extra_ca_file;
  return http::Client::create(std::move(options));
}

http::Result<http::Response> post_digest(const http::Client& client,
                                         const auth::ServiceAddress& service,
                                         const SecretBuffer& access_token, ByteView digest) {
  http::Request request;
  request.method = http::Method::Post;
  request.url = proxy_url(service.base_url);
  std::string bearer;
  // 7 is the length of "Bearer ", so a token of 100 bytes reserves 107 and the appends need no
  // second buffer.
  bearer.reserve(7 + access_token.size());
  bearer.append("Bearer ").append(access_token.view());
  request.headers = {{"Authorization", std::move(bearer)}, {"Content-Type", "application/json"}};
  std::string body = R"({"hash":")";
  body.append(hex::encode(digest)).append(R"("})");
  request.body = to_bytes(body);
  auto response = client.send(request);
  // Has to follow send, which reads the value. front() is the Authorization header only because it
  // is listed first above.
  wipe(request.headers.front().value);
  return response;
}

std::string lossy_body(const http::Response& response) {
  if (!response.body) return {};
  return utf8::lossy(as_text(*response.body));
}

}  // namespace kalvex::tsa_proxy
