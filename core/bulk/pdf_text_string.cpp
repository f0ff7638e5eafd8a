/*
 * Turns the raw bytes of a PDF string into UTF-8. The leading bytes pick one of two decoders, and
 * both hand their code points to append_utf8, which extends the result.
 */
#include "core/bulk/pdf_text_string.hpp"

#include "core/appearance/unicode.hpp"

namespace kalvex::bulk::scan {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string utf16be(std::string_view bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[2 * i]) << 8 |
                                 static_cast<std::uint8_t>(bytes[2 * i + 1]));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unit_at(i);
    if (is_high_surrogate(unit) && i + 1 < units && is_low_surrogate(unit_at(i + 1))) {
      // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      appearance::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      appearance::append_utf8(out, kReplacement);
    } else {
      appearance::append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace

std::string decode_pdf_text_string(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    return utf16be(bytes.substr(2));
  }
  std::string out;
  // The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 becomes U+00E9, not a
  // sign-extended value.
  for (const char byte : bytes) appearance::append_utf8(out, static_cast<std::uint8_t>(byte));
  return out;
}

}  // namespace kalvex::bulk::scan
