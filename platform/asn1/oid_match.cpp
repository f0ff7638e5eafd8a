/*
 * Decodes the octets to dotted text and compares whole strings, so a shared prefix is no match.
 */
#include "platform/asn1/oid_match.hpp"

#include "platform/asn1/der.hpp"

namespace kalvex::asn1 {

bool oid_is(ByteView content, std::string_view dotted) {
  const auto text = oid_text(content);
  return text && *text == dotted;
}

}  // namespace kalvex::asn1
