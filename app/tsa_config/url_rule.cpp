/*
 * Checks addresses by plain text comparison on a trimmed, lowered copy, without a full URL parser.
 */
#include "app/tsa_config/url_rule.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::tsa_config {
namespace {

bool is_control(char c) {
  // char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and pass for
  // control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

bool is_valid_tsa_url(std::string_view url) {
  const std::string lowered = text::ascii_lower(appearance::trim_white_space(url));
  if (lowered.empty() || std::ranges::any_of(lowered, is_control)) return false;
  if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) return false;
  std::string_view authority = std::string_view(lowered).substr(lowered.find("://") + 3);
  // "host:80/tsr" is cut to "host:80". An '@' after the first slash is therefore allowed.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return !authority.empty() && authority.find('@') == std::string_view::npos;
}

bool is_https_url(std::string_view url) {
  return text::ascii_lower(appearance::trim_white_space(url)).starts_with("https://");
}

}  // namespace kalvex::tsa_config
