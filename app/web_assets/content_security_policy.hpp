#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kalvex::web_assets {

// The policy with `sources` appended to its script-src directive; the other
// directives and their order are kept. A policy without script-src is
// returned unchanged (its scripts fall under default-src).
std::string with_script_sources(std::string_view policy, std::span<const std::string_view> sources);

}  // namespace kalvex::web_assets
