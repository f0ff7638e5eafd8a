/*
 * Maps each byte to two hexadecimal digits, high half first, and back. Both encoders share one
 * loop and differ only in their digit string.
 */
#include "base/hex.hpp"

namespace kalvex::hex {
namespace {

std::string encode_with(ByteView bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

// Gives -1 for anything that is not a digit, which decode must test before it combines the halves.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string encode(ByteView bytes) { return encode_with(bytes, "0123456789abcdef"); }

std::string encode_upper(ByteView bytes) { return encode_with(bytes, "0123456789ABCDEF"); }

std::optional<Bytes> decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit_value(text[i]);
    const int lo = digit_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "4f" gives 4 << 4 | 15 = 79. Empty text never gets here and decodes to empty bytes.
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace kalvex::hex
