#pragma once

#include <optional>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/signed_data.hpp"

namespace kalvex::verify::cms {

// The first plain certificate of the SignedData that the SignerInfo's sid
// names: by subjectKeyIdentifier (the first such extension, an OCTET STRING
// equal to the sid), or by issuer name and serial number (the DER of both
// equal). None when the SignedData carries no such certificate.
std::optional<Certificate> signer_certificate(const SignedData& signed_data,
                                              const SignerInfo& info);

}  // namespace kalvex::verify::cms
