#pragma once

#include <expected>
#include <string>

#include "core/appearance/policy.hpp"

namespace kalvex::commands::sign {

// preview_appearance: the policy resolved for a sample signer at the current
// time, with the signing path's logo and emblem rules, drawn at 300 dpi for a
// field of width x height points; the PNG in Base64. A size that is not
// finite and positive, or beyond the renderer's bounds, is refused.
std::expected<std::string, std::string> preview_appearance(
    const appearance::AppearancePolicy& policy, double width_pt, double height_pt);

}  // namespace kalvex::commands::sign
