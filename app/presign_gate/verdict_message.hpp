#pragma once

#include <optional>
#include <string_view>

#include "core/presign/verdict.hpp"

namespace kalvex::presign_gate {

// The sentence shown for a verdict; none for Valid. RevocationUnavailable
// is worded by whether the probe reached the internet (or did not run).
std::optional<std::string_view> verdict_message_tr(presign::PresignVerdict verdict,
                                                   std::optional<bool> internet_reachable);

}  // namespace kalvex::presign_gate
