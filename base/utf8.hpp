#pragma once

#include <string>
#include <string_view>

namespace kalvex::utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t length(std::string_view text);

// The first `count` scalar values of valid UTF-8 text.
std::string_view prefix(std::string_view text, std::size_t count);

}  // namespace kalvex::utf8
