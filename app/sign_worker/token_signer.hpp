#pragma once

#include "app/sign_worker/request.hpp"
#include "base/bytes.hpp"

namespace kalvex::sign_worker {

// The token's raw RSASSA-PKCS1-v1_5 signature over the DER DigestInfo of
// SHA-256 and the request's hash. The key is looked for on the one token that
// holds a certificate with the request's CKA_ID (or on the only token present
// when no CKA_ID is given), so the PIN is offered to that token alone.
Result<Bytes> sign_hash(const Request& request, ByteView pin);

// Logs in with the PIN on the only token present and logs out again.
Result<void> check_pin(const Request& request, ByteView pin);

}  // namespace kalvex::sign_worker
