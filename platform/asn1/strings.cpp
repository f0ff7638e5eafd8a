/*
 * Reads two ASN.1 string types as text, checking the tag first and the characters second. Results
 * are views that own nothing, so the bytes behind the element must outlive them.
 */
#include "platform/asn1/strings.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace kalvex::asn1 {
namespace {

bool is_printable(char c) {
  // Explicit ASCII ranges keep the answer independent of the locale; bytes above 0x7F fall outside
  // them.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view(" '()+,-./:=?").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> read_utf8_string(const Element& element) {
  if (element.tag != tag::kUtf8String) return std::nullopt;
  const std::string_view text = as_text(element.content);
  if (!utf8::is_valid(text)) return std::nullopt;
  return text;
}

std::optional<std::string_view> read_printable_string(const Element& element) {
  if (element.tag != tag::kPrintableString) return std::nullopt;
  const std::string_view text = as_text(element.content);
  // Empty content passes this test and gives an empty text, not nullopt.
  if (!std::ranges::all_of(text, is_printable)) return std::nullopt;
  return text;
}

}  // namespace kalvex::asn1
