#pragma once

#include <cstddef>
#include <optional>

#include "base/bytes.hpp"
#include "platform/asn1/der.hpp"

// A BER reader for what other producers write where BER is allowed (a CMS):
// indefinite lengths closed by end-of-contents octets, long-form lengths
// that are not minimal, and OCTET STRINGs given in constructed pieces. It
// keeps the DER reader's bounds (low tag numbers, lengths that fit the
// input) and adds a nesting limit, since it walks the whole value.
namespace kalvex::asn1 {

// The total length of the BER element `input` begins with, its
// end-of-contents octets included; the bytes behind it are not read.
Result<std::size_t> ber_element_length(ByteView input);

// The DER form of the BER element that fills `input` exactly: every length
// definite and minimal, every constructed OCTET STRING joined into one.
// The members of a SET keep their order, so a DER CMS comes back as it was.
Result<Bytes> ber_to_der(ByteView input);

}  // namespace kalvex::asn1
