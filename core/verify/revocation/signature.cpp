/*
 * Handles the signature parts of revocation material: taking the octets out of a BIT STRING,
 * checking them with a signer's key and naming the algorithm.
 */
#include "core/verify/revocation/signature.hpp"

#include "core/verify/cms/cert_signature.hpp"

namespace kalvex::verify::revocation {

std::optional<ByteView> aligned_signature(const asn1::Element& bit_string) {
  // The first content octet counts unused bits: 00 AB CD gives AB CD, while a lone 00 is refused.
  if (bit_string.content.size() < 2 || bit_string.content[0] != 0) return std::nullopt;
  return bit_string.content.subspan(1);
}

bool signed_by(const cms::Certificate& signer, ByteView tbs, ByteView signature,
               ByteView algorithm) {
  return cms::verify_cert_signature(signer, tbs, signature, algorithm) == cms::CertSigCheck::Valid;
}

std::string algorithm_oid(ByteView algorithm) {
  auto sequence = asn1::read_one(algorithm);
  if (!sequence || sequence->tag != asn1::tag::kSequence) return "";
  auto oid = asn1::Reader(sequence->content).next(asn1::tag::kOid);
  return oid ? asn1::oid_text(oid->content).value_or("") : "";
}

}  // namespace kalvex::verify::revocation
