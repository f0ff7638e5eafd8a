/*
 * Classifies a certificate by its encoding alone: it parses the DER, looks for one extension and
 * then walks the subject name for an identity number. No signature, date or issuer is checked
 * here.
 */
#include "core/presign/tr_qualified_nes.hpp"

#include <algorithm>
#include <string_view>

#include "platform/asn1/certificate.hpp"
#include "platform/asn1/oid_match.hpp"

namespace kalvex::presign {
namespace {

constexpr std::string_view kQcStatements = "1.3.6.1.5.5.7.1.3";
constexpr std::string_view kSerialNumber = "2.5.4.5";

// The length is exact: 11 digits behind a 6-character prefix make 17 bytes and do not match.
bool is_identity_number(ByteView value) {
  return value.size() == 11 &&
         std::ranges::all_of(value, [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

// Whether one AttributeTypeAndValue is a serialNumber holding an identity number.
bool holds_identity_number(const asn1::Element& attribute) {
  if (attribute.tag != asn1::tag::kSequence) return false;
  asn1::Reader fields(attribute.content);
  const auto type = fields.next(asn1::tag::kOid);
  // The value is read only after the type was read, so a present value also means that type may be
  // dereferenced below.
  const auto value = type ? fields.next() : type;
  return value && asn1::oid_is(type->content, kSerialNumber) && is_identity_number(value->content);
}

bool subject_has_identity_number(ByteView subject) {
  const auto name = asn1::read_one(subject);
  if (!name || name->tag != asn1::tag::kSequence) return false;
  asn1::Reader rdns(name->content);
  while (!rdns.at_end()) {
    const auto rdn = rdns.next(asn1::tag::kSet);
    if (!rdn) return false;
    // One RDN is a SET that may hold several attributes, so each is tried. An unreadable element
    // ends the search with false.
    asn1::Reader attributes(rdn->content);
    while (!attributes.at_end()) {
      const auto attribute = attributes.next();
      if (!attribute) return false;
      if (holds_identity_number(*attribute)) return true;
    }
  }
  return false;
}

}  // namespace

bool is_tr_qualified_nes(ByteView der) {
  const auto cert = asn1::parse_certificate(der);
  return cert && asn1::find_extension(*cert, kQcStatements) &&
         subject_has_identity_number(cert->subject);
}

}  // namespace kalvex::presign
