#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::hex {

// Lower-case hexadecimal, two digits per byte.
std::string encode(ByteView bytes);
std::string encode_upper(ByteView bytes);

// Accepts upper- and lower-case digits; an odd length or any other character
// gives none.
std::optional<Bytes> decode(std::string_view text);

}  // namespace kalvex::hex
