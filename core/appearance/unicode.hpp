#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvex::appearance {

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// The full (unconditional, language-neutral) upper-case mapping of a character.
std::u32string to_upper_full(char32_t c);

// Scalar values of UTF-8 text; an ill-formed byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

// The text without White_Space characters at both ends.
std::string_view trim_white_space(std::string_view text);
// Empty after trimming.
bool is_blank(std::string_view text);
// The pieces between runs of White_Space; empty pieces are not kept.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace kalvex::appearance
