#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::pades::chain_build {

// The DER subject and issuer Names of a certificate, or none.
std::optional<std::pair<Bytes, Bytes>> subject_issuer_der(ByteView cert);

// The signer's certificate, then each issuer found in `pool` (first match in
// pool order, names compared as DER bytes), upward until a self-signed
// certificate, a loop, no match, or 16 issuers. Never fails.
std::vector<Bytes> build_signer_chain(ByteView signer_cert, const std::vector<Bytes>& pool);

}  // namespace kalvex::pades::chain_build
