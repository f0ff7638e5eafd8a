#include "core/verify/roots/normalize.hpp"

#include <string>
#include <string_view>

#include "base/base64.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace kalvex::verify::roots {
namespace {

constexpr std::string_view kBegin = "-----BEGIN";
constexpr std::string_view kEnd = "-----END";

bool looks_like_pem(std::string_view text) {
  return (text.size() >= 10 && text.starts_with(kBegin)) || text.find("-----BEGIN ") != text.npos;
}

// The Base64 text of the first block: the lines after the first BEGIN line,
// up to the first END line (or the end of the text).
std::string first_block_base64(std::string_view text) {
  std::string collected;
  bool collecting = false;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == text.npos ? std::string_view{} : text.substr(newline + 1);
    if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kBegin)) {
      collecting = true;
    } else if (line.starts_with(kEnd)) {
      break;
    } else if (collecting) {
      collected += text::trim(line);
    }
  }
  return collected;
}

}  // namespace

std::optional<Bytes> normalize_to_der(ByteView input) {
  const std::string_view text = as_text(input);
  if (!looks_like_pem(text)) return Bytes(input.begin(), input.end());
  if (!utf8::is_valid(text)) return std::nullopt;
  return base64::decode(first_block_base64(text));
}

}  // namespace kalvex::verify::roots
