#pragma once

#include <string>
#include <string_view>

namespace kalvex::text {

// The six ASCII white-space characters of the C locale's isspace.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";
// Space and horizontal tab, the optional white space of HTTP and of log filters.
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kBlanksAndLineBreaks = " \t\r\n";

// `text` without the leading and trailing characters that are in `space`.
std::string_view trim(std::string_view text, std::string_view space = kAsciiSpace);

// `text` with A-Z turned into a-z and every other byte kept: names compared
// "in any ASCII case".
std::string ascii_lower(std::string_view text);

// `text` in double quotes with quotes, backslashes and control characters
// escaped (\n, \r, \t, else \u{hex}): the quoted form of diagnostic texts.
std::string debug_quoted(std::string_view text);

}  // namespace kalvex::text
