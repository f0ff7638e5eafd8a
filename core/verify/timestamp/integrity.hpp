#pragma once

#include <optional>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::timestamp {

enum class TokenIntegrity { Valid, Broken, Unverifiable };

struct TokenCheck {
  TokenIntegrity integrity = TokenIntegrity::Unverifiable;
  std::optional<cms::Certificate> signer;  // the token's signer certificate, when found
};

// The token's own CMS signature over its TSTInfo, with the content type
// id-ct-TSTInfo and the ESS signing-certificate-v2 attribute required: Valid,
// Broken when a digest or the signature fails, Unverifiable when the token
// or an algorithm in it cannot be read.
TokenCheck token_integrity(ByteView token);

}  // namespace kalvex::verify::timestamp
