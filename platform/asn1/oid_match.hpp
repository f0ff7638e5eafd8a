#pragma once

#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::asn1 {

// Whether the content octets of an OBJECT IDENTIFIER spell `dotted`
// ("1.2.840.113549.1.7.2"); malformed content matches nothing.
bool oid_is(ByteView content, std::string_view dotted);

}  // namespace kalvex::asn1
