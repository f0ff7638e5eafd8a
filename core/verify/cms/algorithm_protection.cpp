/*
 * Compares the algorithms named inside the signed attributes with those the SignerInfo states
 * outside them, which the signature does not cover by itself. The attribute is read in order: a
 * digest algorithm, an optional [1] signature algorithm, an optional [2] MAC algorithm. Bad
 * structure gives Unreadable, while a readable value that does not agree gives Differs.
 */
#include "core/verify/cms/algorithm_protection.hpp"

#include <algorithm>

#include "core/verify/cms/pss.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;

bool is_null(const std::optional<asn1::Element>& parameters) {
  return !parameters || (parameters->tag == tag::kNull && parameters->content.empty());
}

bool same_algorithm(const AlgorithmParts& named, const AlgorithmIdentifier& own) {
  if (!std::ranges::equal(named.oid, own.oid)) return false;
  // Settles the cases where either side is absent or NULL, so the last line can dereference both.
  if (is_null(named.parameters) || is_null(own.parameters)) {
    return is_null(named.parameters) && is_null(own.parameters);
  }
  return std::ranges::equal(named.parameters->whole, own.parameters->whole);
}

}  // namespace

AlgorithmProtection algorithm_protection(const SignerInfo& info) {
  const auto value = signed_attr_value(info, asn1::oids::kCmsAlgorithmProtection);
  if (!value) return AlgorithmProtection::Absent;
  if (value->tag != tag::kSequence) return AlgorithmProtection::Unreadable;
  asn1::Reader fields(value->content);
  const auto digest = fields.next(tag::kSequence);
  const auto digest_parts = digest ? read_algorithm_identifier(digest->whole) : std::nullopt;
  if (!digest_parts) return AlgorithmProtection::Unreadable;
  // [1] IMPLICIT: the AlgorithmIdentifier's fields under the context tag.
  const auto signature = fields.next_if(tag::context(1));
  // Something follows the optional [1]. A lone [2] is still well formed but names a MAC algorithm,
  // so it differs even when [1] was present.
  if (!fields.at_end()) {
    return fields.next_if(tag::context(2)) && fields.at_end() ? AlgorithmProtection::Differs
                                                              : AlgorithmProtection::Unreadable;
  }
  if (!signature) return AlgorithmProtection::Differs;
  // The implicit tag took the place of the SEQUENCE tag, so the element is rebuilt for the reader:
  // A1 becomes 30 with the same content. The local keeps these bytes alive for the comparison.
  const Bytes signature_algorithm = asn1::tlv(tag::kSequence, signature->content);
  const auto signature_parts = read_algorithm_identifier(signature_algorithm);
  if (!signature_parts) return AlgorithmProtection::Unreadable;
  return same_algorithm(*digest_parts, info.digest_algorithm) &&
                 same_algorithm(*signature_parts, info.signature_algorithm)
             ? AlgorithmProtection::Matches
             : AlgorithmProtection::Differs;
}

}  // namespace kalvex::verify::cms
