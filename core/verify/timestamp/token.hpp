#pragma once

#include <cstddef>
#include <optional>

#include "base/bytes.hpp"

namespace kalvex::verify::timestamp {

// A SignerInfo's signature-timestamp token and the signature value it is
// meant to cover.
struct SignatureTimestampToken {
  Bytes token;      // DER ContentInfo of the token
  Bytes signature;  // the SignerInfo's signature value
};

// The first value of the first id-aa-signatureTimeStampToken unsigned
// attribute of SignerInfo `index` of the CMS. None when the CMS does not
// parse, the index is out of range, or that attribute is absent or empty (a
// later attribute of the same type is not consulted).
std::optional<SignatureTimestampToken> extract_token_at(ByteView cms_der, std::size_t index);

}  // namespace kalvex::verify::timestamp
