#pragma once

#include "base/bytes.hpp"
#include "core/pades/error.hpp"

namespace kalvex::pades {

// The container declares sha256WithRSAEncryption, so only an RSA signer key
// can make a signature that verifies; any other key is refused before the
// token is asked.
Result<void> require_rsa_signer(ByteView signer_cert);

// The raw signature must verify over `signed_hash` with the signer
// certificate's key; a mismatch is never written into a file.
Result<void> check_raw_signature(ByteView signer_cert, ByteView signed_hash, ByteView signature);

}  // namespace kalvex::pades
