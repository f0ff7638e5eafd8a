/*
 * Cuts a DSN text from left to right into its parts, checks them together at the end, and joins
 * them again into the upload URL and the auth header. The joining methods check nothing
 * themselves, so they rely on a Dsn that parse accepted.
 */
#include "platform/error_report/dsn.hpp"

#include <algorithm>

namespace kalvex::error_report {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<Dsn> Dsn::parse(std::string_view text) {
  Dsn dsn;
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  dsn.scheme = std::string(text.substr(0, scheme_end));
  if (dsn.scheme != "http" && dsn.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(scheme_end + 3);

  // The '@' must come before the first slash: in "host/a@b" it sits at 6 and the slash at 4, so
  // there is no key.
  const std::size_t at = rest.find('@');
  const std::size_t first_slash = rest.find('/');
  if (at == std::string_view::npos || at > first_slash) return std::nullopt;
  // A secret after the key (key:secret) is obsolete and not sent.
  const std::string_view user = rest.substr(0, at);
  dsn.public_key = std::string(user.substr(0, user.find(':')));
  rest = rest.substr(at + 1);

  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  dsn.host = std::string(rest.substr(0, slash));
  std::string_view path = rest.substr(slash);
  while (path.ends_with('/')) path.remove_suffix(1);
  // "/base/42" gives project "42" and path "/base". For an empty path rfind returns npos, and npos
  // + 1 wraps to 0, so the project is empty and all_digits refuses it.
  const std::size_t last = path.rfind('/');
  dsn.project_id = std::string(path.substr(last + 1));
  dsn.path = std::string(path.substr(0, last));
  if (dsn.public_key.empty() || dsn.host.empty() || !all_digits(dsn.project_id) ||
      dsn.host.find_first_of("?#") != std::string::npos ||
      dsn.path.find_first_of("?#") != std::string::npos) {
    return std::nullopt;
  }
  return dsn;
}

std::string Dsn::envelope_url() const {
  return scheme + "://" + host + path + "/api/" + project_id + "/envelope/";
}

std::string Dsn::auth_header(std::string_view client) const {
  return "Sentry sentry_version=7, sentry_key=" + public_key +
         ", sentry_client=" + std::string(client);
}

}  // namespace kalvex::error_report
