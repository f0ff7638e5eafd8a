#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/shell/shell.hpp"

// Links the page hands to the system opener: only https links on the
// service's own web domain (or, for open_external, a subdomain of it).
namespace kalvex::commands::window {

inline constexpr std::string_view kAllowedLinkDomain = "kalvex.com.tr";
inline constexpr std::string_view kDriverHelpPrefix = "/yardim/surucu/";

// The allow-list rule on the text as given: no blank or control character,
// "https://" exactly, and the host (after the authority's last "@", before
// its first ":") equal to the domain or ending in "." + domain. Exact and
// case-sensitive; escapes are not decoded.
bool is_allowed_external(std::string_view url, std::string_view domain = kAllowedLinkDomain);

// Opens the link when the rule passes, it holds no "\" and the host a URL
// parser sees is the domain or a subdomain of it too (browsers end the
// authority at "\", so the text rule alone would let another host through).
std::expected<void, std::string> open_external(shell::Shell& shell, std::string_view url);

// Opens a driver help page: the rule, then the parsed host exactly the
// domain and the parsed path under /yardim/surucu/. The opener gets the link
// as given, not its parsed form.
std::expected<void, std::string> open_driver_url(shell::Shell& shell, std::string_view url);

}  // namespace kalvex::commands::window
