#pragma once

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"
#include "core/verify/xmldsig/algorithms.hpp"

namespace kalvex::verify::xmldsig {

// Whether the certificate's key made `signature` over `signed_bytes` by the
// method; a key or encoding the method cannot use is a reason text. ECDSA
// signatures are r‖s of the curve's size (P-256 or P-384).
std::expected<bool, std::string> check_signature_value(const cms::Certificate& signer,
                                                       SignatureMethod method,
                                                       ByteView signed_bytes, ByteView signature);

}  // namespace kalvex::verify::xmldsig
