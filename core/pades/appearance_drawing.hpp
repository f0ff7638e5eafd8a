#pragma once

#include <optional>
#include <string>

#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolved_appearance.hpp"
#include "core/pades/tbs.hpp"

namespace kalvex::pades {

// Draws the resolved appearance with the signature renderer; empty (an
// invisible signature) when the appearance has nothing to show. The drawer
// refers to `resolved`, which must outlive it. Its first picture is drawn on
// `canvas` when that was made ahead for the same size and border; a drawer
// given a canvas is called from one thread at a time.
DrawSignature appearance_drawer(const appearance::ResolvedAppearance& resolved,
                                std::optional<appearance::raster::Canvas> canvas = std::nullopt);

// What decides the pixels the drawer draws at a given size: the resolved
// appearance with its image by digest. Names a picture's content in a
// PictureCache.
std::string picture_content(const appearance::ResolvedAppearance& resolved);

// prepare_tbs for a resolved appearance, which alone decides between a
// visible and an invisible signature.
Result<Tbs> prepare_tbs(ByteView input, const PlacementInput& placement,
                        const appearance::ResolvedAppearance& resolved, ByteView signer_cert,
                        const std::vector<Bytes>& chain, const SigningTime& signing_time,
                        bool want_timestamp);

}  // namespace kalvex::pades
