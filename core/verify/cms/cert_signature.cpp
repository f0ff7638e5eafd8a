/*
 * Checks one signature over certificate-like data by picking the route from the algorithm OID:
 * RSASSA-PSS goes to pss_signature, and the others take their hash from hash_of and then split
 * into ECDSA and RSA PKCS #1 v1.5. Each route gets its digest and the issuer's key before it
 * hashes the signed bytes and calls the verifier. Invalid therefore means that a check ran and
 * failed, while an unreadable algorithm, an unaccepted hash or an unusable key ends as
 * NotCheckable.
 */
#include "core/verify/cms/cert_signature.hpp"

#include "core/verify/cms/digest_alg.hpp"
#include "core/verify/cms/pss.hpp"
#include "core/verify/cms/public_keys.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace oids = asn1::oids;

CertSigCheck verdict(bool ok) { return ok ? CertSigCheck::Valid : CertSigCheck::Invalid; }

// The hash of the sha*WithRSAEncryption and ecdsa-with-SHA* OIDs.
std::optional<DigestAlg> hash_of(ByteView oid) {
  if (asn1::oid_is(oid, oids::kSha256WithRsa) || asn1::oid_is(oid, oids::kEcdsaWithSha256)) {
    return DigestAlg::Sha256;
  }
  if (asn1::oid_is(oid, oids::kSha384WithRsa) || asn1::oid_is(oid, oids::kEcdsaWithSha384)) {
    return DigestAlg::Sha384;
  }
  if (asn1::oid_is(oid, oids::kSha512WithRsa) || asn1::oid_is(oid, oids::kEcdsaWithSha512)) {
    return DigestAlg::Sha512;
  }
  return std::nullopt;
}

bool is_ecdsa(ByteView oid) {
  return asn1::oid_is(oid, oids::kEcdsaWithSha256) || asn1::oid_is(oid, oids::kEcdsaWithSha384) ||
         asn1::oid_is(oid, oids::kEcdsaWithSha512);
}

// The hash comes from the PSS parameters, since the OID names none. Parameters that leave out the
// hash field give NotCheckable; no default hash is put in their place.
CertSigCheck pss_signature(const Certificate& issuer, ByteView tbs, ByteView signature,
                           ByteView signature_algorithm, const AlgorithmParts& algorithm) {
  const auto params = algorithm.parameters ? read_pss_params(*algorithm.parameters) : std::nullopt;
  if (!params || !params->hash_algorithm) return CertSigCheck::NotCheckable;
  const auto hash_algorithm = read_algorithm_identifier(params->hash_algorithm->whole);
  const auto digest = hash_algorithm ? digest_alg_from_oid(hash_algorithm->oid) : std::nullopt;
  if (!digest) return CertSigCheck::NotCheckable;
  const auto key = rsa_public_key(issuer);
  if (!key) return CertSigCheck::NotCheckable;
  // pss_support reads the same algorithm again to compare the MGF1 hash and the trailer field with
  // this digest. None comes back only for an unsupported combination.
  const auto ok = pss_verify_as_supported(pss_support(signature_algorithm, *digest), *key, *digest,
                                          hash(*digest, tbs), signature);
  return ok ? verdict(*ok) : CertSigCheck::NotCheckable;
}

}  // namespace

CertSigCheck verify_cert_signature(const Certificate& issuer, ByteView tbs, ByteView signature,
                                   ByteView signature_algorithm) {
  const auto algorithm = read_algorithm_identifier(signature_algorithm);
  if (!algorithm) return CertSigCheck::NotCheckable;
  if (asn1::oid_is(algorithm->oid, oids::kRsaPss)) {
    return pss_signature(issuer, tbs, signature, signature_algorithm, *algorithm);
  }
  const auto digest = hash_of(algorithm->oid);
  if (!digest) return CertSigCheck::NotCheckable;
  if (is_ecdsa(algorithm->oid)) {
    const auto key = ec_public_key(issuer.fields().spki);
    // The SEQUENCE of two INTEGERs is checked first, so a signature of another shape is
    // NotCheckable and not Invalid.
    if (!key || !is_ecdsa_sig_value(signature)) return CertSigCheck::NotCheckable;
    const auto ok = crypto::verify_ecdsa_prehashed(*key, hash(*digest, tbs), signature);
    return ok ? verdict(*ok) : CertSigCheck::NotCheckable;
  }
  const auto key = rsa_public_key(issuer);
  if (!key) return CertSigCheck::NotCheckable;
  const auto ok =
      crypto::verify_rsa_pkcs1(*key, digest_info(*digest, hash(*digest, tbs)), signature);
  return ok ? verdict(*ok) : CertSigCheck::NotCheckable;
}

}  // namespace kalvex::verify::cms
