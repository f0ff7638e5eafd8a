#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvex::error_report {

// An error-report endpoint: scheme://<public key>@<host>[:port][/<path>]/<project>.
struct Dsn {
  std::string scheme;  // "http" or "https"
  std::string public_key;
  std::string host;  // with the port when one is given
  std::string path;  // between the host and the project, no trailing slash
  std::string project_id;

  // None for anything but http(s) with a key, a host and a numeric project.
  static std::optional<Dsn> parse(std::string_view text);

  // Where envelopes go: <scheme>://<host><path>/api/<project>/envelope/.
  std::string envelope_url() const;

  // The X-Sentry-Auth header value for a client name.
  std::string auth_header(std::string_view client) const;
};

}  // namespace kalvex::error_report
