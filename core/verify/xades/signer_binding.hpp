#pragma once

#include <optional>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/xmldsig/refusal.hpp"
#include "core/verify/xmldsig/signed_document.hpp"

namespace kalvex::verify::xades {

// KeyInfo is not signed, and one key may be certified twice under other
// names: the signed SigningCertificateV2 (or SigningCertificate) must name
// the KeyInfo certificate by a SHA-256, SHA-384 or SHA-512 CertDigest of its
// DER. IssuerSerial is not compared.
std::optional<xmldsig::Refusal> check_signer_binding(const xmldsig::Located& signed_properties,
                                                     const cms::Certificate& signer);

}  // namespace kalvex::verify::xades
