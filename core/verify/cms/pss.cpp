/*
 * Reads RSASSA-PSS algorithm identifiers, decides whether their parameters are supported and runs
 * the check. pss_support turns the stored parameters into a PssSupport, and
 * pss_verify_as_supported takes that value to choose the salt lengths to try. The readers return
 * views into the caller's bytes, which must outlive the results.
 */
#include "core/verify/cms/pss.hpp"

#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;

// Reads the INTEGER inside an explicit tag as a 16-bit value. Three octets are let through because
// a value with its top bit set needs a sign octet: 00 FF FF gives 65535, while 01 00 00 gives
// 65536 and is refused by the range test. Negative values are refused by the sign bit.
std::optional<std::uint16_t> small_unsigned(const asn1::Element& explicit_value) {
  auto integer = asn1::read_one(explicit_value.content);
  if (!integer || integer->tag != tag::kInteger || integer->content.empty() ||
      integer->content.size() > 3 || (integer->content[0] & 0x80) != 0) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const std::uint8_t b : integer->content) value = (value << 8) | b;
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<asn1::Element> explicit_algorithm(const asn1::Element& wrapper) {
  auto algorithm = asn1::read_one(wrapper.content);
  if (!algorithm || algorithm->tag != tag::kSequence) return std::nullopt;
  return *algorithm;
}

}  // namespace

std::optional<AlgorithmParts> read_algorithm_identifier(ByteView whole) {
  auto sequence = asn1::read_one(whole);
  if (!sequence || sequence->tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(sequence->content);
  auto oid = fields.next(tag::kOid);
  if (!oid) return std::nullopt;
  AlgorithmParts parts{oid->content, std::nullopt};
  // Absent parameters and NULL parameters stay distinct: the first leave the optional empty, the
  // second store the NULL element.
  if (!fields.at_end()) {
    auto parameters = fields.next();
    if (!parameters || !fields.at_end()) return std::nullopt;
    parts.parameters = *parameters;
  }
  return parts;
}

// The fields are tried in tag order, each at most once. One that is out of order, repeated or
// unknown is still unread at the end and makes the whole read fail. A field that is present but
// malformed also fails, so an empty optional always means that the field was absent.
std::optional<RsaPssParams> read_pss_params(const asn1::Element& parameters) {
  if (parameters.tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(parameters.content);
  RsaPssParams out;
  if (auto hash = fields.next_if(tag::context(0))) {
    out.hash_algorithm = explicit_algorithm(*hash);
    if (!out.hash_algorithm) return std::nullopt;
  }
  if (auto mgf = fields.next_if(tag::context(1))) {
    out.mask_gen_algorithm = explicit_algorithm(*mgf);
    if (!out.mask_gen_algorithm) return std::nullopt;
  }
  if (auto salt = fields.next_if(tag::context(2))) {
    out.salt_length = small_unsigned(*salt);
    if (!out.salt_length) return std::nullopt;
  }
  if (auto trailer = fields.next_if(tag::context(3))) {
    out.trailer_field = small_unsigned(*trailer);
    if (!out.trailer_field) return std::nullopt;
  }
  if (!fields.at_end()) return std::nullopt;
  return out;
}

PssSupport pss_support(ByteView signature_algorithm, DigestAlg digest) {
  const PssSupport unsupported{};
  const auto algorithm = read_algorithm_identifier(signature_algorithm);
  if (!algorithm || !asn1::oid_is(algorithm->oid, asn1::oids::kRsaPss) || !algorithm->parameters) {
    return unsupported;
  }
  const auto params = read_pss_params(*algorithm->parameters);
  // The hash and mask generation fields must both be written out; leaving either out makes the
  // algorithm unsupported.
  if (!params || !params->hash_algorithm || !params->mask_gen_algorithm) return unsupported;
  const auto hash = read_algorithm_identifier(params->hash_algorithm->whole);
  // Only the OID is compared, so the hash identifier may carry NULL parameters or none.
  if (!hash || !asn1::oid_is(hash->oid, oid_of(digest))) return unsupported;
  const auto mgf = read_algorithm_identifier(params->mask_gen_algorithm->whole);
  if (!mgf || !asn1::oid_is(mgf->oid, asn1::oids::kMgf1) || !mgf->parameters) return unsupported;
  // MGF1's parameters are themselves an AlgorithmIdentifier, which names the hash that MGF1 uses.
  const auto mgf_hash = read_algorithm_identifier(mgf->parameters->whole);
  if (!mgf_hash || !asn1::oid_is(mgf_hash->oid, oid_of(digest))) return unsupported;
  if (params->trailer_field && *params->trailer_field != 1) return unsupported;
  if (params->salt_length) return {PssSupportKind::ExplicitSalt, *params->salt_length};
  return {PssSupportKind::OmittedSalt, 0};
}

// A verifier call that yields no result counts as a failed check.
bool pss_verify(const crypto::RsaPublicKey& key, DigestAlg digest, std::size_t salt_length,
                ByteView hashed_message, ByteView signature) {
  return crypto::verify_rsa_pss(key, primitive(digest), salt_length, hashed_message, signature)
      .value_or(false);
}

std::optional<bool> pss_verify_as_supported(const PssSupport& support,
                                            const crypto::RsaPublicKey& key, DigestAlg digest,
                                            ByteView hashed_message, ByteView signature) {
  switch (support.kind) {
    case PssSupportKind::ExplicitSalt:
      return pss_verify(key, digest, support.salt_length, hashed_message, signature);
    case PssSupportKind::OmittedSalt:
      // With SHA-256 the lengths tried are 32, 20 and 0. The first that verifies settles the
      // check, so only a signature that fails all three gives false.
      for (const std::size_t salt : {output_size(digest), std::size_t{20}, std::size_t{0}}) {
        if (pss_verify(key, digest, salt, hashed_message, signature)) return true;
      }
      return false;
    case PssSupportKind::Unsupported:
      break;
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::cms
