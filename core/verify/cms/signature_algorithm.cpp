/*
 * Looks up a signature OID in a fixed table and reports the key family, whether the OID names a
 * digest, and which accepted digest that is. The table is built at compile time and scanned in
 * order.
 */
#include "core/verify/cms/signature_algorithm.hpp"

#include <string_view>

#include "platform/asn1/oid_match.hpp"

namespace kalvex::verify::cms {
namespace {

struct Known {
  std::string_view oid;
  SignatureAlgorithmFacts facts;
};

// With names true and no digest, the OID names a digest that the verifier does not accept. With
// names false, the OID says nothing about the digest and it has to come from elsewhere. So
// 1.2.840.113549.1.1.5 gives {Rsa, true, none}, and 1.2.840.113549.1.1.1 gives {Rsa, false, none}.
constexpr SignatureAlgorithmFacts rsa(std::optional<DigestAlg> digest, bool names = true) {
  return {KeyFamily::Rsa, names, digest};
}
constexpr SignatureAlgorithmFacts ec(std::optional<DigestAlg> digest, bool names = true) {
  return {KeyFamily::Ec, names, digest};
}

constexpr Known kKnown[] = {
    {"1.2.840.113549.1.1.1", rsa(std::nullopt, false)},   // rsaEncryption
    {"1.2.840.113549.1.1.10", rsa(std::nullopt, false)},  // RSASSA-PSS: in its parameters
    {"1.2.840.113549.1.1.11", rsa(DigestAlg::Sha256)},
    {"1.2.840.113549.1.1.12", rsa(DigestAlg::Sha384)},
    {"1.2.840.113549.1.1.13", rsa(DigestAlg::Sha512)},
    {"1.2.840.113549.1.1.2", rsa(std::nullopt)},   // MD2
    {"1.2.840.113549.1.1.4", rsa(std::nullopt)},   // MD5
    {"1.2.840.113549.1.1.5", rsa(std::nullopt)},   // SHA-1
    {"1.3.14.3.2.29", rsa(std::nullopt)},          // SHA-1, OIW arc
    {"1.2.840.113549.1.1.14", rsa(std::nullopt)},  // SHA-224
    {"2.16.840.1.101.3.4.3.13", rsa(std::nullopt)},
    {"2.16.840.1.101.3.4.3.14", rsa(std::nullopt)},
    {"2.16.840.1.101.3.4.3.15", rsa(std::nullopt)},
    {"2.16.840.1.101.3.4.3.16", rsa(std::nullopt)},  // SHA3-224 to SHA3-512
    {"1.2.840.10045.2.1", ec(std::nullopt, false)},  // id-ecPublicKey
    {"1.2.840.10045.4.3.2", ec(DigestAlg::Sha256)},
    {"1.2.840.10045.4.3.3", ec(DigestAlg::Sha384)},
    {"1.2.840.10045.4.3.4", ec(DigestAlg::Sha512)},
    {"1.2.840.10045.4.1", ec(std::nullopt)},    // SHA-1
    {"1.2.840.10045.4.3.1", ec(std::nullopt)},  // SHA-224
    {"2.16.840.1.101.3.4.3.9", ec(std::nullopt)},
    {"2.16.840.1.101.3.4.3.10", ec(std::nullopt)},
    {"2.16.840.1.101.3.4.3.11", ec(std::nullopt)},
    {"2.16.840.1.101.3.4.3.12", ec(std::nullopt)},  // SHA3-224 to SHA3-512
};

}  // namespace

SignatureAlgorithmFacts signature_algorithm_facts(ByteView oid) {
  for (const Known& known : kKnown) {
    if (asn1::oid_is(oid, known.oid)) return known.facts;
  }
  // The default facts: Unknown family, no digest named.
  return {};
}

}  // namespace kalvex::verify::cms
