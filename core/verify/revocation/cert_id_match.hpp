#pragma once

#include "core/verify/cms/certificate.hpp"
#include "core/verify/revocation/ocsp_response.hpp"

namespace kalvex::verify::revocation {

// Whether an OCSP CertID names `leaf` as issued by `issuer`: the same serial
// number, and the SHA-1 or SHA-256 hashes of the issuer's subject and key
// (RFC 6960). Any other hash algorithm never matches.
bool ocsp_cert_id_matches(const CertId& cert_id, const cms::Certificate& leaf,
                          const cms::Certificate& issuer);

}  // namespace kalvex::verify::revocation
