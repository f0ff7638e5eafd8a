#pragma once

#include "core/appearance/resolved_appearance.hpp"
#include "core/pades/tbs.hpp"

namespace kalvex::pades {

// Draws the resolved appearance with the signature renderer; empty (an
// invisible signature) when the appearance has nothing to show. The drawer
// refers to `resolved`, which must outlive it.
DrawSignature appearance_drawer(const appearance::ResolvedAppearance& resolved);

// prepare_tbs for a resolved appearance, which alone decides between a
// visible and an invisible signature.
Result<Tbs> prepare_tbs(ByteView input, const PlacementInput& placement,
                        const appearance::ResolvedAppearance& resolved, ByteView signer_cert,
                        const std::vector<Bytes>& chain, const SigningTime& signing_time,
                        bool want_timestamp);

}  // namespace kalvex::pades
