#pragma once

#include <vector>

#include "base/bytes.hpp"
#include "core/pades/error.hpp"

namespace kalvex::pades::cms_builder {

// A detached CMS SignedData in a ContentInfo around the token's raw RSA
// signature over SHA-256 of `signed_attrs_der` (the SET OF that was hashed).
// The certificate set holds the signer and `chain` in DER order; the chain
// must not repeat a certificate. The signature is checked against the signer
// certificate's key first.
Result<Bytes> build_content_info_der(ByteView signed_attrs_der, ByteView signature,
                                     ByteView signer_cert, const std::vector<Bytes>& chain);

}  // namespace kalvex::pades::cms_builder
