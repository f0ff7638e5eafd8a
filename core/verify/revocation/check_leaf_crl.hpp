#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/revocation/status.hpp"

namespace kalvex::verify::revocation {

// The CRL half of check_leaf: only complete CRLs of the leaf's own issuer,
// signed by `path[1]`, count. The first that lists the leaf decides; otherwise
// Good when one covers the POE, else Unknown. NotChecked without CRLs or
// without a leaf.
RevocationStatus check_leaf_crl(const std::vector<Bytes>& path, const std::vector<Bytes>& crls,
                                std::int64_t poe);

}  // namespace kalvex::verify::revocation
