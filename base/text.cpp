/*
 * Works byte by byte without the locale, so ascii_lower and debug_quoted leave UTF-8 bytes from
 * 0x80 up as they are; trim returns a view into its argument, valid only while those characters
 * live.
 */
#include "base/text.hpp"

#include <cstdio>

namespace kalvex::text {

std::string_view trim(std::string_view text, std::string_view space) {
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // A kept character exists here, so the second search cannot fail: " ab " gives first 1, last 2,
  // length 2.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast keeps UTF-8 bytes, negative where char is signed, from being escaped.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace kalvex::text
