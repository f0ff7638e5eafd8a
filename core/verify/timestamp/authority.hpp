#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::timestamp {

// Whether the timestamp authority's certificate may stamp and is trusted at
// `at` (Unix seconds): its first readable extendedKeyUsage lists
// id-kp-timeStamping, and it chains through the token's certificates to one
// of `roots` while valid itself.
bool tsa_chains_to_trusted(const cms::Certificate& tsa, ByteView token,
                           const std::vector<Bytes>& roots, std::int64_t at);

}  // namespace kalvex::verify::timestamp
