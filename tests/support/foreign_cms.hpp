#pragma once

#include <filesystem>
#include <functional>

#include "base/bytes.hpp"

// Signatures in the forms other signing tools write.
namespace kalvex::testing {

// The DER CMS in BER as signers of the Java world write it: every
// constructed value, any timestamp token's included, of indefinite length,
// and every OCTET STRING longer than 32 bytes in pieces. Certificates and
// signed attributes stay as they are.
Bytes ber_reencoded(ByteView der);

// The DER CMS with `attribute` among the first SignerInfo's signed
// attributes, signed again (RSA PKCS#1 v1.5, SHA-256) with the PEM key
// `key` by openssl; scratch files go to `work`.
Bytes with_signed_attribute(const Bytes& cms, const Bytes& attribute,
                            const std::filesystem::path& key, const std::filesystem::path& work);

// A signed PDF whose last signature is replaced: `sign` is given the bytes
// its /ByteRange covers and its result fills the /Contents value, padded
// with zeros. `legacy` renames the /SubFilter adbe.pkcs7.detached first.
Bytes with_signature_replaced(ByteView pdf, const std::function<Bytes(ByteView)>& sign,
                              bool legacy);

}  // namespace kalvex::testing
