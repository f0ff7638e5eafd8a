#pragma once

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::crypto {

enum class KeyKind { Rsa, Ec, Other };

// The kind of key a DER SubjectPublicKeyInfo holds; an error text when
// the bytes are not a key the library can read.
std::expected<KeyKind, std::string> spki_key_kind(ByteView spki);

// Checks an RSA PKCS#1 v1.5 signature made over a SHA-256 digest (the
// DigestInfo form a token produces when asked to sign a 32-byte hash).
// A wrong signature is `false`; an unusable key is an error text.
std::expected<bool, std::string> verify_rsa_pkcs1_sha256(ByteView spki, ByteView digest,
                                                         ByteView signature);

// Checks a signature over `message` made with the key of `spki` (RSA PKCS#1
// v1.5 or ECDSA) and the digest `algorithm`.
std::expected<bool, std::string> verify_signature(ByteView spki, DigestAlgorithm algorithm,
                                                  ByteView message, ByteView signature);

}  // namespace kalvex::crypto
