/*
 * Gives CMS input as DER: armour found in valid UTF-8 has its lines gathered and decoded from
 * Base64, and a miss at any of those steps falls through to a plain copy of the input.
 */
#include "core/verify/format/pem.hpp"

#include <string>
#include <string_view>

#include "base/base64.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "core/verify/format/detect.hpp"

namespace kalvex::verify::format {
namespace {

// The Base64 text between the first BEGIN line and the first END line.
std::string armour_body(std::string_view text) {
  std::string body;
  bool collecting = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    // A further BEGIN line while collecting is skipped rather than appended, and an END line met
    // before any BEGIN stops the scan with an empty body.
    if (line.size() >= 10 && line.starts_with("-----BEGIN")) {
      collecting = true;
    } else if (line.size() >= 8 && line.starts_with("-----END")) {
      break;
    } else if (collecting) {
      body.append(line);
    }
  }
  return body;
}

}  // namespace

Bytes cms_to_der(ByteView file) {
  const std::string_view text = as_text(file);
  if (is_pem_pkcs7(file) && utf8::is_valid(text)) {
    if (auto der = base64::decode(armour_body(text))) return std::move(*der);
  }
  return Bytes(file.begin(), file.end());
}

}  // namespace kalvex::verify::format
