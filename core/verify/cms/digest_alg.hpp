#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::verify::cms {

// The digests the verifier accepts, in this order.
enum class DigestAlg { Sha256, Sha384, Sha512 };

// SHA-256, SHA-384 or SHA-512 by the content octets of their OID; none for
// every other OID, SHA-1 included.
std::optional<DigestAlg> digest_alg_from_oid(ByteView oid);
std::string_view oid_of(DigestAlg alg);
std::size_t output_size(DigestAlg alg);
crypto::DigestAlgorithm primitive(DigestAlg alg);
Bytes hash(DigestAlg alg, ByteView data);
// The digest of the pieces joined, hashed in turn without joining them.
Bytes hash(DigestAlg alg, std::span<const ByteView> pieces);

// The DER DigestInfo of `digest` (the algorithm with NULL parameters), the
// block an RSASSA-PKCS1-v1_5 signature opens to.
Bytes digest_info(DigestAlg alg, ByteView digest);

}  // namespace kalvex::verify::cms
