/*
 * Accepts a container comment that is empty or consists of mimetype= and a well-formed media type,
 * judged by its characters alone and not against a list of known types.
 */
#include "core/verify/asic/container_comment.hpp"

#include <algorithm>
#include <string_view>

namespace kalvex::verify::asic {
namespace {

constexpr std::string_view kPrefix = "mimetype=";

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_token_char);
}

bool is_media_type(std::string_view text) {
  // Splits at the first slash. A second one falls into the subtype, where it is no token
  // character, so a/b/c is refused, as are blanks and parameters after a semicolon.
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos && is_token(text.substr(0, slash)) &&
         is_token(text.substr(slash + 1));
}

}  // namespace

bool is_container_comment(ByteView comment) {
  const std::string_view text = as_text(comment);
  if (text.empty()) return true;
  return text.starts_with(kPrefix) && is_media_type(text.substr(kPrefix.size()));
}

}  // namespace kalvex::verify::asic
