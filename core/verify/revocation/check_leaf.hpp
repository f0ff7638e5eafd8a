#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/revocation/status.hpp"

namespace kalvex::verify::revocation {

// Whether the leaf `path[0]` (issued by `path[1]`) was revoked, judged offline
// from DER CertificateLists and OCSP responses (OCSPResponse or bare
// BasicOCSPResponse) at `poe` (Unix seconds). A revocation found by either
// source wins over a good answer of the other, a good answer over Unknown.
// Never fails; every decision is logged.
RevocationStatus check_leaf(const std::vector<Bytes>& path, const std::vector<Bytes>& crls,
                            const std::vector<Bytes>& ocsps, std::int64_t poe);

}  // namespace kalvex::verify::revocation
