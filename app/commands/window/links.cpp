/*
 * Decides whether a link may go to the system opener, and passes it on unchanged when it may. Both
 * open functions weigh two readings of the same text: a plain rule on the raw characters and the
 * host that the URL parser finds. A refusal returns an error and leaves the shell untouched.
 */
#include "app/commands/window/links.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app/commands/window/https_url.hpp"
#include "base/utf8.hpp"

namespace kalvex::commands::window {
namespace {

constexpr std::string_view kHttps = "https://";

// Code points above U+0020 and outside U+007F..U+009F. The two-byte UTF-8
// form of U+0080..U+009F is C2 80..C2 9F; text that is not UTF-8 fails.
bool has_no_blank_or_control(std::string_view text) {
  if (!utf8::is_valid(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte <= 0x20 || byte == 0x7f) return false;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      return false;
    }
  }
  return true;
}

// The size test keeps the index from wrapping, and the dot test keeps out names that merely end
// alike. With kalvex.com.tr (13 characters), a.kalvex.com.tr has '.' at index 15 - 13 - 1 = 1 and
// passes; akalvex.com.tr has 'a' at index 0 and fails.
bool is_domain_or_subdomain(std::string_view host, std::string_view domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

bool is_allowed_external(std::string_view url, std::string_view domain) {
  if (!has_no_blank_or_control(url) || !url.starts_with(kHttps)) return false;
  std::string_view authority = url.substr(kHttps.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  return is_domain_or_subdomain(authority.substr(0, authority.find(':')), domain);
}

std::expected<void, std::string> open_external(shell::Shell& shell, std::string_view url) {
  const auto parsed = parse_https_url(url);
  const bool allowed = is_allowed_external(url) && url.find('\\') == std::string_view::npos &&
                       parsed && is_domain_or_subdomain(parsed->host, kAllowedLinkDomain);
  if (!allowed) {
    return std::unexpected(
        fmt::format("blocked: only https {} links are allowed", kAllowedLinkDomain));
  }
  return shell.open(url);
}

std::expected<void, std::string> open_driver_url(shell::Shell& shell, std::string_view url) {
  if (!is_allowed_external(url)) {
    return std::unexpected(
        fmt::format("blocked: yalnız https {} bağlantısı açılabilir", kAllowedLinkDomain));
  }
  const auto parsed = parse_https_url(url);
  if (!parsed) return std::unexpected(fmt::format("geçersiz URL: {}", parsed.error()));
  // Narrower than the text rule, which also lets subdomains through.
  if (parsed->host != kAllowedLinkDomain) {
    return std::unexpected(fmt::format("blocked: yalnız apex {} açılabilir", kAllowedLinkDomain));
  }
  // The parsed path has its dot segments resolved, so /yardim/surucu/../x is compared as /yardim/x
  // and refused.
  if (!parsed->path.starts_with(kDriverHelpPrefix)) {
    return std::unexpected("blocked: yalnız /yardim/surucu/ yolu açılabilir");
  }
  return shell.open(url);
}

}  // namespace kalvex::commands::window
