#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex::commands::window {

// The parts of an https link as the WHATWG URL Standard's parser sees them:
// "\" counts as "/", the host is percent-decoded and lower-cased (a numeric
// host becomes dotted IPv4), the default port is dropped and the path's dot
// segments are resolved ("%2e" included).
struct HttpsUrl {
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;  // always begins with "/"
};

// Fails with the parser's text ("empty host", "invalid port number", ...). A
// host with non-ASCII letters is refused as an "invalid international domain
// name": the callers only ever accept our own ASCII domain.
std::expected<HttpsUrl, std::string> parse_https_url(std::string_view text);

}  // namespace kalvex::commands::window
