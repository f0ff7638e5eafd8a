#pragma once

#include <optional>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::revocation {

// The signature octets of a signature BIT STRING; none when it is empty or
// has unused bits.
std::optional<ByteView> aligned_signature(const asn1::Element& bit_string);

// Whether `signer`'s key made `signature` over `tbs` under the
// AlgorithmIdentifier `algorithm`; an algorithm that cannot be checked is no.
bool signed_by(const cms::Certificate& signer, ByteView tbs, ByteView signature,
               ByteView algorithm);

// The dotted OID of an AlgorithmIdentifier (whole element), "" when unreadable.
std::string algorithm_oid(ByteView algorithm);

}  // namespace kalvex::verify::revocation
