#pragma once

#include "core/verify/cms/certificate.hpp"
#include "core/verify/revocation/ocsp_response.hpp"

namespace kalvex::verify::revocation {

// Whether the response was signed by `issuer` itself, or by a delegate among
// its embedded certificates that `issuer` signed, that lists id-kp-OCSPSigning,
// is valid at producedAt and allows digitalSignature when it has keyUsage.
bool ocsp_authenticated(const BasicOcspResponse& response, const cms::Certificate& issuer);

}  // namespace kalvex::verify::revocation
