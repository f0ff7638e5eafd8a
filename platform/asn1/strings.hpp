#pragma once

#include <optional>
#include <string_view>

#include "platform/asn1/der.hpp"

namespace kalvex::asn1 {

// The text of a UTF8String that holds well-formed UTF-8.
std::optional<std::string_view> read_utf8_string(const Element& element);
// The text of a PrintableString whose characters are all in the
// PrintableString set (letters, digits, space and ' ( ) + , - . / : = ?).
std::optional<std::string_view> read_printable_string(const Element& element);

}  // namespace kalvex::asn1
