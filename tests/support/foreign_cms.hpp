#pragma once

#include <functional>

#include "base/bytes.hpp"

// Signatures in the forms other signing tools write.
namespace kalvex::testing {

// The DER CMS in BER as signers of the Java world write it: every
// constructed value, any timestamp token's included, of indefinite length,
// and every OCTET STRING longer than 32 bytes in pieces. Certificates and
// signed attributes stay as they are.
Bytes ber_reencoded(ByteView der);

// A signed PDF whose last signature is replaced: `sign` is given the bytes
// its /ByteRange covers and its result fills the /Contents value, padded
// with zeros. `legacy` renames the /SubFilter adbe.pkcs7.detached first.
Bytes with_signature_replaced(ByteView pdf, const std::function<Bytes(ByteView)>& sign,
                              bool legacy);

}  // namespace kalvex::testing
