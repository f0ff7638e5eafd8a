/*
 * Builds Certificate objects from the plain certificates a parsed SignedData holds.
 * Certificate::parse copies the DER, so the list can outlive the SignedData.
 */
#include "core/verify/cms/embedded_certs.hpp"

namespace kalvex::verify::cms {

std::vector<Certificate> embedded_certs(const SignedData& signed_data) {
  std::vector<Certificate> certs;
  if (!signed_data.certificates) return certs;
  for (const CertificateChoice& choice : *signed_data.certificates) {
    if (choice.tag != asn1::tag::kSequence) continue;
    // parse_signed_data checked every plain certificate, so this succeeds.
    if (auto cert = Certificate::parse(choice.whole)) certs.push_back(std::move(*cert));
  }
  return certs;
}

}  // namespace kalvex::verify::cms
