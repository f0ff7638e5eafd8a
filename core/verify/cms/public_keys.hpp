#pragma once

#include <optional>

#include "core/verify/cms/certificate.hpp"
#include "platform/crypto/raw_key.hpp"

namespace kalvex::verify::cms {

// The RSA key of a SubjectPublicKeyInfo (rsaEncryption, a whole-byte key bit
// string holding RSAPublicKey) that passes the public-key checks: modulus at
// most 4096 bits, odd and greater than the exponent; exponent odd and at most
// 2^33 - 1. Views into `spki`.
std::optional<crypto::RsaPublicKey> rsa_public_key(ByteView spki);
std::optional<crypto::RsaPublicKey> rsa_public_key(const Certificate& cert);

// The EC key of a SubjectPublicKeyInfo (id-ecPublicKey with a named curve of
// P-256, P-384 or P-521 and a whole-byte point). Views into `spki`.
std::optional<crypto::EcPublicKey> ec_public_key(ByteView spki);

bool is_p256_key(const Certificate& cert);
bool is_p384_key(const Certificate& cert);

// Whether the SubjectPublicKeyInfo's algorithm is rsaEncryption or
// id-ecPublicKey, whatever the key itself holds.
bool has_rsa_algorithm(ByteView spki);
bool has_ec_algorithm(ByteView spki);

// The signature of an ECDSA-Sig-Value (SEQUENCE of two INTEGERs) in strict DER.
bool is_ecdsa_sig_value(ByteView signature);

}  // namespace kalvex::verify::cms
