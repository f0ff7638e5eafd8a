#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "platform/crypto/digest.hpp"

// Signature checks over public keys the caller has already read from their
// DER: the library only does the arithmetic, never decides the structure.
namespace kalvex::crypto {

// An RSA public key: big-endian unsigned modulus and exponent.
struct RsaPublicKey {
  ByteView modulus;
  ByteView exponent;
};

enum class Curve { P256, P384, P521 };

// An EC public key: its curve and SEC1 point.
struct EcPublicKey {
  Curve curve;
  ByteView point;
};

// RSASSA-PKCS1-v1_5: the signature opens to exactly `digest_info` (the DER
// DigestInfo the caller built). A key the library refuses is an error text.
std::expected<bool, std::string> verify_rsa_pkcs1(const RsaPublicKey& key, ByteView digest_info,
                                                  ByteView signature);

// RSASSA-PSS over `hash`, with `algorithm` for both the hash and MGF1.
std::expected<bool, std::string> verify_rsa_pss(const RsaPublicKey& key, DigestAlgorithm algorithm,
                                                std::size_t salt_length, ByteView hash,
                                                ByteView signature);

// ECDSA over a hash already taken; `der_signature` is an ECDSA-Sig-Value.
// A point that is not on the curve is an error text.
std::expected<bool, std::string> verify_ecdsa_prehashed(const EcPublicKey& key, ByteView hash,
                                                        ByteView der_signature);

// Ed25519 (RFC 8032, pure): `signature` (64 bytes) over `message` by the
// 32-byte `public_key`. A key of another length is an error text.
std::expected<bool, std::string> verify_ed25519(ByteView public_key, ByteView message,
                                                ByteView signature);

}  // namespace kalvex::crypto
