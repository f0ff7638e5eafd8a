/*
 * Reads signed attributes out of a parsed SignerInfo and computes the content hash that one of
 * them is compared with. The attribute readers start from signed_attr_value, so a second attribute
 * of the same type has no effect on them. The two signing-certificate readers share one list
 * parser and keep the first entry's hash. Absent means there was no value at all, while a value
 * that is there but cannot be used gives Unusable, so callers can treat the two differently. The
 * views handed out point into the SignedData's storage, which must outlive them.
 */
#include "core/verify/cms/signer_attributes.hpp"

#include <algorithm>

#include "core/verify/cms/pss.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;

// One ESSCertIDv2: the hash algorithm when stored (the explicit form) and
// the certificate hash.
struct EssCertId {
  std::optional<asn1::Element> hash_algorithm;
  ByteView cert_hash;
};

// Reads an ESSCertIDv2 in one of the two forms: with the hashAlgorithm left
// out or stored. The optional issuerSerial is read but not used.
std::optional<EssCertId> read_cert_id(const asn1::Element& entry, bool explicit_algorithm) {
  if (entry.tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(entry.content);
  EssCertId id;
  // The form is chosen by the caller and not detected here: in the wrong form the first next()
  // meets the other tag and the entry is rejected.
  if (explicit_algorithm) {
    auto algorithm = fields.next(tag::kSequence);
    if (!algorithm) return std::nullopt;
    id.hash_algorithm = *algorithm;
  }
  auto hash = fields.next(tag::kOctetString);
  if (!hash) return std::nullopt;
  id.cert_hash = hash->content;
  if (!fields.at_end() && !fields.next(tag::kSequence)) return std::nullopt;
  if (!fields.at_end()) return std::nullopt;
  return id;
}

// SigningCertificateV2 with every entry in one form; the policies element is
// read but not used. Without the hash algorithms, this is the form of
// SigningCertificate (version 1) as well.
std::optional<std::vector<EssCertId>> read_signing_certificate(const asn1::Element& value,
                                                               bool explicit_algorithm) {
  if (value.tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(value.content);
  auto certs = fields.next(tag::kSequence);
  if (!certs) return std::nullopt;
  if (!fields.at_end() && !fields.next(tag::kSequence)) return std::nullopt;
  if (!fields.at_end()) return std::nullopt;
  std::vector<EssCertId> ids;
  asn1::Reader entries(certs->content);
  while (!entries.at_end()) {
    auto entry = entries.next();
    if (!entry) return std::nullopt;
    auto id = read_cert_id(*entry, explicit_algorithm);
    // One unreadable entry rejects the whole list, although the callers use just the first one.
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

std::optional<asn1::Element> signed_attr_value(const SignerInfo& info, std::string_view oid) {
  const auto attribute = std::ranges::find_if(
      info.signed_attrs, [oid](const Attribute& a) { return asn1::oid_is(a.type, oid); });
  if (attribute == info.signed_attrs.end() || attribute->values.empty()) return std::nullopt;
  return attribute->values.front();
}

std::optional<ByteView> message_digest_attr(const SignerInfo& info) {
  const auto value = signed_attr_value(info, asn1::oids::kMessageDigest);
  if (!value || value->tag != tag::kOctetString) return std::nullopt;
  return value->content;
}

Bytes expected_message_digest(const SignerInfo& info, ByteView content) {
  return hash(digest_alg_from_oid(info.digest_algorithm.oid).value_or(DigestAlg::Sha256), content);
}

Bytes expected_message_digest(const SignerInfo& info, std::span<const ByteView> content) {
  return hash(digest_alg_from_oid(info.digest_algorithm.oid).value_or(DigestAlg::Sha256), content);
}

EssBinding ess_binding(const SignerInfo& info) {
  const auto value = signed_attr_value(info, asn1::oids::kSigningCertificateV2);
  if (!value) return {};
  const EssBinding unusable{EssBindingKind::Unusable, DigestAlg::Sha256, {}};
  // The form without algorithms is tried first. An entry that stores one begins with a SEQUENCE
  // where the OCTET STRING is expected, so this read fails and the explicit form is tried below. A
  // list that mixes both forms fails both reads and ends as Unusable.
  if (const auto omitted = read_signing_certificate(*value, false)) {
    if (omitted->empty()) return unusable;
    return {EssBindingKind::Bound, DigestAlg::Sha256, omitted->front().cert_hash};
  }
  const auto stored = read_signing_certificate(*value, true);
  if (!stored || stored->empty()) return unusable;
  // hash_algorithm can be dereferenced because read_cert_id sets it in each entry it reads in the
  // explicit form.
  const auto algorithm = read_algorithm_identifier(stored->front().hash_algorithm->whole);
  const auto digest = algorithm ? digest_alg_from_oid(algorithm->oid) : std::nullopt;
  if (!digest) return unusable;
  return {EssBindingKind::Bound, *digest, stored->front().cert_hash};
}

EssV1Binding ess_v1_binding(const SignerInfo& info) {
  const auto value = signed_attr_value(info, asn1::oids::kSigningCertificate);
  if (!value) return {};
  const auto ids = read_signing_certificate(*value, false);
  // A SHA-1 hash has 20 bytes, so a 32-byte value here gives Unusable and not a binding that could
  // never match.
  if (!ids || ids->empty() || ids->front().cert_hash.size() != 20) {
    return {EssBindingKind::Unusable, {}};
  }
  return {EssBindingKind::Bound, ids->front().cert_hash};
}

}  // namespace kalvex::verify::cms
