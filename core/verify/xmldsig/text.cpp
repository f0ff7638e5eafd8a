/*
 * Strips or detects Unicode white space in UTF-8 text and decodes Base64 after stripping it. The
 * loops share `whitespace_length`, which needs a non-empty text, so they test for the end before
 * each call.
 */
#include "core/verify/xmldsig/text.hpp"

#include <array>

#include "base/base64.hpp"

namespace kalvex::verify::xmldsig {
namespace {

// The UTF-8 length of the White_Space character that starts `text`, or 0.
std::size_t whitespace_length(std::string_view text) {
  constexpr std::array<std::string_view, 25> kWhitespace = {
      "\t",           "\n",           "\v",
      "\f",           "\r",           " ",
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
      "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80"};
  const auto first = static_cast<unsigned char>(text.front());
  // Most ASCII characters leave here without a search of the table; tab to carriage return and the
  // space go on to it.
  if (first < 0x80 && first != ' ' && (first < '\t' || first > '\r')) return 0;
  for (const auto space : kWhitespace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t space = whitespace_length(text);
    if (space == 0) {
      // Going on by single bytes is sound in valid UTF-8, because no table entry starts with a
      // continuation byte.
      out += text.front();
      text.remove_prefix(1);
    } else {
      text.remove_prefix(space);
    }
  }
  return out;
}

bool is_whitespace_only(std::string_view text) {
  while (!text.empty()) {
    const std::size_t space = whitespace_length(text);
    if (space == 0) return false;
    text.remove_prefix(space);
  }
  // Empty text counts as white space only.
  return true;
}

std::optional<Bytes> decode_b64(std::string_view text) {
  return base64::decode(strip_whitespace(text));
}

}  // namespace kalvex::verify::xmldsig
