#pragma once

#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/signer_check.hpp"

namespace kalvex::verify::cms {

// Whether `issuer`'s key made `signature` over the to-be-signed bytes (a
// certificate's, a CRL's or an OCSP response's), under the signature
// AlgorithmIdentifier (whole element): sha256/384/512WithRSAEncryption,
// RSASSA-PSS with a SHA-2 hash, or ecdsa-with-SHA256/384/512 on a P-256,
// P-384 or P-521 key whatever the hash. NotCheckable for anything else.
CertSigCheck verify_cert_signature(const Certificate& issuer, ByteView tbs, ByteView signature,
                                   ByteView signature_algorithm);

}  // namespace kalvex::verify::cms
