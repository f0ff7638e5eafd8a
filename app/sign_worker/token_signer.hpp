#pragma once

#include "app/sign_worker/request.hpp"
#include "base/bytes.hpp"
#include "platform/pkcs11/module.hpp"

namespace kalvex::sign_worker {

// A logged-in session on the one token that holds the request's key (see
// sign_hash), with that key found.
struct SigningSession {
  pkcs11::Module module;
  pkcs11::Session session;
  pkcs11::Ulong key = 0;
};

Result<SigningSession> open_signing_session(const Request& request, ByteView pin);

// The token's raw RSASSA-PKCS1-v1_5 signature over the DER DigestInfo of
// SHA-256 and `hash`.
Result<Bytes> sign_with(const SigningSession& signer, const Hash& hash);

// Logs out, closes the session and finalises the module.
void close_signing_session(SigningSession signer);

// The token's raw RSASSA-PKCS1-v1_5 signature over the DER DigestInfo of
// SHA-256 and the request's hash. The key is looked for on the one token that
// holds a certificate with the request's CKA_ID (or on the only token present
// when no CKA_ID is given), so the PIN is offered to that token alone.
Result<Bytes> sign_hash(const Request& request, ByteView pin);

// Logs in with the PIN on the only token present and logs out again.
Result<void> check_pin(const Request& request, ByteView pin);

}  // namespace kalvex::sign_worker
