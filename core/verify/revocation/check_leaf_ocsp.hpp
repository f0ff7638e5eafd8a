#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/revocation/status.hpp"

namespace kalvex::verify::revocation {

// The OCSP half of check_leaf: the first authenticated, matching answer that
// says revoked decides; otherwise Good when one good answer covers the POE,
// else Unknown. NotChecked without responses or without a leaf.
RevocationStatus check_leaf_ocsp(const std::vector<Bytes>& path, const std::vector<Bytes>& ocsps,
                                 std::int64_t poe);

}  // namespace kalvex::verify::revocation
