#pragma once

#include <optional>

#include "base/bytes.hpp"
#include "core/verify/cms/digest_alg.hpp"

namespace kalvex::verify::cms {

// The kind of key a signature algorithm is made with.
enum class KeyFamily { Rsa, Ec, Unknown };

// What a SignerInfo's signatureAlgorithm says of itself: the kind of key it
// needs and, when it names one, its digest.
struct SignatureAlgorithmFacts {
  KeyFamily key = KeyFamily::Unknown;
  bool names_digest = false;
  // The named digest when it is one the verifier accepts; none for the
  // others (SHA-1, SHA-224, SHA-3 and the like).
  std::optional<DigestAlg> digest;
};

// By the content octets of the OID. The RSA and ECDSA signature OIDs of
// PKCS #1, RFC 5758 and the SHA-3 arcs, rsaEncryption and id-ecPublicKey
// (which name no digest) are known; any other OID is of no known family.
SignatureAlgorithmFacts signature_algorithm_facts(ByteView oid);

}  // namespace kalvex::verify::cms
