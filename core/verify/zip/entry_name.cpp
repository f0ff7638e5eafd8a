/*
 * Decodes the raw name bytes of an archive entry and judges the result in two separate ways, for
 * display and as a path. The display check walks the name scalar by scalar and expects well-formed
 * UTF-8, so it belongs after decode_name. The path check needs no decoding, since it looks at
 * ASCII characters alone.
 */
#include "core/verify/zip/entry_name.hpp"

#include "base/utf8.hpp"

namespace kalvex::verify::zip {
namespace {

// The scalar value of the well-formed sequence at `i`, which moves past it.
char32_t next_scalar(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte gives the length and the top bits. E2 80 AE takes three bytes: 0x2, then 0x80,
  // then 0x202E, which is_refused rejects.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1   ? lead
                   : length == 2 ? lead & 0x1F
                   : length == 3 ? lead & 0x0F
                                 : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(i + k) & 0x3F);
  i += length;
  return value;
}

bool is_refused(char32_t c) {
  return c <= 0x1F || c == 0x7F || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool is_plain_segment(std::string_view segment) {
  return !segment.empty() && segment != "." && segment != "..";
}

bool has_drive_letter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

std::string decode_name(ByteView stored) { return utf8::lossy(as_text(stored)); }

bool is_displayable_name(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    if (is_refused(next_scalar(name, i))) return false;
  }
  return true;
}

bool is_plain_path(std::string_view name) {
  if (name.find('\\') != std::string_view::npos || has_drive_letter(name)) return false;
  // Only one slash goes: "a/" passes as "a", while "a//" and "/" still leave an empty segment and
  // fail.
  if (name.ends_with('/')) name.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    // Without a further slash the count is huge, and substr cuts it to the rest of the name.
    if (!is_plain_segment(name.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace kalvex::verify::zip
