/*
 * Finds the certificate a SignerInfo points to by comparing its sid with each embedded certificate
 * in turn, stopping at the first match; no signature or validity date is looked at here.
 */
#include "core/verify/cms/signer_certificate.hpp"

#include <algorithm>
#include <variant>

#include "core/verify/cms/embedded_certs.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

bool named_by(const asn1::CertificateFields& cert, const SignerId& sid) {
  if (const auto* key_id = std::get_if<SubjectKeyId>(&sid)) {
    const auto ski = asn1::find_extension(cert, asn1::oids::kSubjectKeyIdentifier);
    if (!ski) return false;
    // The extension value is itself DER, an OCTET STRING around the identifier, so it is unwrapped
    // before its content is compared with the bare id of the sid.
    auto octets = asn1::read_one(ski->value);
    return octets && octets->tag == asn1::tag::kOctetString &&
           std::ranges::equal(octets->content, key_id->id);
  }
  const auto& issuer_serial = std::get<IssuerAndSerial>(sid);
  return std::ranges::equal(issuer_serial.issuer, cert.issuer) &&
         std::ranges::equal(issuer_serial.serial, cert.serial_content);
}

}  // namespace

std::optional<Certificate> signer_certificate(const SignedData& signed_data,
                                              const SignerInfo& info) {
  for (Certificate& cert : embedded_certs(signed_data)) {
    // cert is a reference into the list, so without the move it would be copied.
    if (named_by(cert.fields(), info.sid)) return std::move(cert);
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::cms
