/*
 * Decides whether one CertID refers to a given leaf and issuer pair. The cheap serial comparison
 * comes first, then the issuer's key bits and the digest algorithm are resolved, and last the
 * issuer's name and key are hashed with that algorithm and compared with the two hashes in the
 * CertID. A step that fails gives false, so unreadable input and a real mismatch look the same to
 * the caller and differ only in the log.
 */
#include "core/verify/revocation/cert_id_match.hpp"

#include <algorithm>

#include "base/hex.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::revocation {
namespace {

constexpr log::Logger kLog{"verify::revocation"};

std::optional<crypto::DigestAlgorithm> cert_id_digest(ByteView oid) {
  if (asn1::oid_is(oid, asn1::oids::kSha1)) return crypto::DigestAlgorithm::Sha1;
  if (asn1::oid_is(oid, asn1::oids::kSha256)) return crypto::DigestAlgorithm::Sha256;
  return std::nullopt;
}

bool hash_equals(crypto::DigestAlgorithm algorithm, ByteView data, ByteView expected) {
  return std::ranges::equal(crypto::digest(algorithm, data), expected);
}

}  // namespace

bool ocsp_cert_id_matches(const CertId& cert_id, const cms::Certificate& leaf,
                          const cms::Certificate& issuer) {
  const ByteView leaf_serial = leaf.fields().serial_content;
  // Serials are compared as raw octets, so 00 9A and 9A count as different.
  if (!std::ranges::equal(cert_id.serial, leaf_serial)) {
    kLog.debug("ocsp_cert_id_matches: serial mismatch (response CertID={} vs leaf={})",
               hex::encode(cert_id.serial), hex::encode(leaf_serial));
    return false;
  }
  const auto key = asn1::subject_public_key(issuer.fields().spki);
  // The first content octet of a BIT STRING counts its unused bits. It must be 0 for the key to
  // fill whole octets, and the empty check has to come before the index.
  if (!key || key->content.empty() || key->content[0] != 0) {
    kLog.warn("ocsp_cert_id_matches: issuer SPKI subjectPublicKey bits unaligned");
    return false;
  }
  const auto digest = cert_id_digest(cert_id.hash_algorithm);
  if (!digest) {
    kLog.warn(
        "ocsp_cert_id_matches: CertID hash algorithm oid={} is neither SHA-1 nor SHA-256 — "
        "unsupported, treated as non-match",
        asn1::oid_text(cert_id.hash_algorithm).value_or(""));
    return false;
  }
  const bool name_ok = hash_equals(*digest, issuer.fields().subject, cert_id.issuer_name_hash);
  // subspan(1) drops the unused-bits octet, because the key hash covers the key bits alone.
  const bool key_ok = hash_equals(*digest, key->content.subspan(1), cert_id.issuer_key_hash);
  if (name_ok && key_ok) return true;
  kLog.debug(
      "ocsp_cert_id_matches: serial matched but issuer hash mismatch (issuer_name_hash_ok={} "
      "issuer_key_hash_ok={}) — the response's issuer is not the same cert we treated as the "
      "leaf's issuer",
      name_ok, key_ok);
  return false;
}

}  // namespace kalvex::verify::revocation
