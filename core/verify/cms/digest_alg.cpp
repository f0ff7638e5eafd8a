/*
 * Ties each accepted digest to its OID, its crypto primitive and its output size, and computes
 * digests and DigestInfo blocks with them. The OID lookup runs through oid_of, so both directions
 * share one mapping.
 */
#include "core/verify/cms/digest_alg.hpp"

#include "base/mapped_pages.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {

// A new digest has to be added to this list as well as to the switches in oid_of and primitive, or
// its OID is not recognised here.
std::optional<DigestAlg> digest_alg_from_oid(ByteView oid) {
  for (const DigestAlg alg : {DigestAlg::Sha256, DigestAlg::Sha384, DigestAlg::Sha512}) {
    if (asn1::oid_is(oid, oid_of(alg))) return alg;
  }
  return std::nullopt;
}

std::string_view oid_of(DigestAlg alg) {
  switch (alg) {
    case DigestAlg::Sha256:
      return asn1::oids::kSha256;
    case DigestAlg::Sha384:
      return asn1::oids::kSha384;
    case DigestAlg::Sha512:
      return asn1::oids::kSha512;
  }
  return {};
}

std::size_t output_size(DigestAlg alg) { return crypto::digest_size(primitive(alg)); }

crypto::DigestAlgorithm primitive(DigestAlg alg) {
  switch (alg) {
    case DigestAlg::Sha256:
      return crypto::DigestAlgorithm::Sha256;
    case DigestAlg::Sha384:
      return crypto::DigestAlgorithm::Sha384;
    case DigestAlg::Sha512:
      return crypto::DigestAlgorithm::Sha512;
  }
  return crypto::DigestAlgorithm::Sha256;
}

Bytes hash(DigestAlg alg, ByteView data) { return crypto::digest(primitive(alg), data); }

Bytes hash(DigestAlg alg, std::span<const ByteView> pieces) {
  crypto::Hasher hasher(primitive(alg));
  // The pieces may be most of a mapped file: only a window of it stays resident.
  for (const ByteView piece : pieces) {
    // One hasher takes every window of every piece, so the order of the pieces matters but the
    // places where they are cut do not.
    file::for_each_window(piece, [&](ByteView window) { hasher.update(window); });
  }
  return hasher.finish();
}

Bytes digest_info(DigestAlg alg, ByteView digest) {
  const Bytes algorithm = asn1::sequence({*asn1::oid(oid_of(alg)), asn1::null_value()});
  return asn1::sequence({algorithm, asn1::octet_string(digest)});
}

}  // namespace kalvex::verify::cms
