#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::verify::xmldsig {

// The text without any character of the Unicode White_Space property.
std::string strip_whitespace(std::string_view text);

bool is_whitespace_only(std::string_view text);

// Standard Base64 with canonical padding, white space anywhere ignored.
std::optional<Bytes> decode_b64(std::string_view text);

}  // namespace kalvex::verify::xmldsig
