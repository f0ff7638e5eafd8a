/*
 * Decides whether a document security store holds at least one certificate, CRL or OCSP response
 * that can be decoded. Entries go through asn1::leading_element and then to a shape test built on
 * a DER field reader, which takes fields in order and checks for leftovers. The tests look at
 * structure alone: signatures, dates and issuers play no part in the answer.
 */
#include <algorithm>
#include <optional>

#include "core/verify/dss/dss_material.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/leading_length.hpp"

namespace kalvex::verify::dss {
namespace {

namespace tag = asn1::tag;
constexpr std::uint8_t kEnumerated = 0x0A;
constexpr std::uint8_t kUtcTime = 0x17;
constexpr std::uint8_t kGeneralizedTime = 0x18;

// The fields of a SEQUENCE that fills `der` exactly.
std::optional<asn1::Reader> sequence_fields(ByteView der) {
  auto element = asn1::read_one(der);
  if (!element || element->tag != tag::kSequence) return std::nullopt;
  return asn1::Reader(element->content);
}

// CertificateList: tbsCertList (whose issuer is followed by thisUpdate),
// signatureAlgorithm, signature.
bool is_crl(ByteView der) {
  auto fields = sequence_fields(der);
  if (!fields) return false;
  auto tbs = fields->next(tag::kSequence);
  if (!tbs || !fields->next(tag::kSequence) || !fields->next(tag::kBitString) ||
      !fields->at_end()) {
    return false;
  }
  asn1::Reader tbs_fields(tbs->content);
  // The version field is optional in a CRL, so it is skipped when present. The two SEQUENCEs read
  // next are the signature algorithm and the issuer.
  tbs_fields.next_if(tag::kInteger);
  if (!tbs_fields.next(tag::kSequence) || !tbs_fields.next(tag::kSequence)) return false;
  // The tag is left open here because thisUpdate may be either of two time types.
  auto this_update = tbs_fields.next();
  return this_update && (this_update->tag == kUtcTime || this_update->tag == kGeneralizedTime);
}

// OCSPResponse: responseStatus, then optional [0] responseBytes
// (responseType OID, response OCTET STRING).
bool is_ocsp_response(ByteView der) {
  auto fields = sequence_fields(der);
  if (!fields || !fields->next(kEnumerated)) return false;
  // An error response carries a status alone, so a missing [0] is accepted and at_end below
  // settles the result.
  if (auto bytes = fields->next_if(tag::context(0))) {
    auto inner = asn1::read_one(bytes->content);
    if (!inner || inner->tag != tag::kSequence) return false;
    asn1::Reader response_bytes(inner->content);
    if (!response_bytes.next(tag::kOid) || !response_bytes.next(tag::kOctetString) ||
        !response_bytes.at_end()) {
      return false;
    }
  }
  return fields->at_end();
}

// BasicOCSPResponse: tbsResponseData, signatureAlgorithm, signature,
// optional [0] certs.
bool is_basic_ocsp_response(ByteView der) {
  auto fields = sequence_fields(der);
  if (!fields || !fields->next(tag::kSequence) || !fields->next(tag::kSequence) ||
      !fields->next(tag::kBitString)) {
    return false;
  }
  // The result is ignored because certs may be absent; a field of another kind stays unread and
  // makes at_end false.
  fields->next_if(tag::context(0));
  return fields->at_end();
}

bool any_of_entries(const std::vector<Bytes>& entries, bool (*decodes)(ByteView)) {
  return std::ranges::any_of(
      entries, [decodes](const Bytes& entry) { return decodes(asn1::leading_element(entry)); });
}

bool is_certificate(ByteView der) { return asn1::parse_certificate(der).has_value(); }

bool is_ocsp(ByteView der) { return is_ocsp_response(der) || is_basic_ocsp_response(der); }

}  // namespace

// Stops at the first list with a match; three empty lists give false.
bool has_usable_item(const DssMaterial& dss) {
  return any_of_entries(dss.certs, is_certificate) || any_of_entries(dss.crls, is_crl) ||
         any_of_entries(dss.ocsps, is_ocsp);
}

}  // namespace kalvex::verify::dss
